#version 150
in vec4 Positions;
in vec4 Weights;
in vec4 BoneIds;
in vec4 Normals;
in vec4 Uvs;
uniform mat4 VertParam00[120];
uniform mat4 tvk3d_ViewProjectionMatrix;
uniform mat4 tvk3d_ViewMatrix;
uniform vec4 LightPos;
uniform vec4 UvTiling;
uniform vec4 OverlayColor;
uniform int ClosestJoint;
out vec3 vNormal;
out vec3 vToLight;
out vec3 vToCamera;
out vec2 vUv;
out vec4 vOverlay;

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
    vec4 p = M * Positions;
    vNormal = (M * vec4(Normals.xyz, 0.0)).xyz;
    vToLight = LightPos.xyz - p.xyz * LightPos.w;
    vToCamera = vec3(tvk3d_ViewMatrix[3]) - p.xyz;
    vUv = (Uvs * UvTiling).xy;
    vOverlay = vec4(0.0);
    if (OverlayColor.a > 0.0) {
        float total = 0.0;
        for (int k = 0; k < 4; ++k)
            if (int(BoneIds[k]) == ClosestJoint) {
                vOverlay.rgb += OverlayColor.rgb * Weights[k];
                total += Weights[k];
            }
        vOverlay.a = OverlayColor.a * total;
    }
    gl_Position = tvk3d_ViewProjectionMatrix * p;
}
