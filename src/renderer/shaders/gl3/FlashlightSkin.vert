#version 150
in vec4 Positions;
in vec4 Weights;
in vec4 BoneIds;
in vec4 Normals;
in vec4 Uvs;
uniform mat4 VertParam00[200];
uniform mat4 tvk3d_ViewProjectionMatrix;
out vec3 vNormal;
out vec2 vUv;

// The weighted sum of the palette matrices of the four influences; the weights are taken as they are.
mat4 SkinMatrix()
{
    ivec4 i = ivec4(BoneIds);
    return Weights.x * VertParam00[i.x] + Weights.y * VertParam00[i.y] + Weights.z * VertParam00[i.z]
        + Weights.w * VertParam00[i.w];
}

void main()
{
    mat4 M = SkinMatrix();
    vNormal = (M * vec4(Normals.xyz, 0.0)).xyz;
    vUv = Uvs.xy;
    gl_Position = tvk3d_ViewProjectionMatrix * (M * Positions);
}
