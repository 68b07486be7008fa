#version 120
attribute vec4 Positions;
attribute vec4 Weights;
attribute vec4 BoneIds;
attribute vec4 Normals;
attribute vec4 Uvs;
uniform mat4 VertParam00[200];
uniform mat4 tvk3d_ViewMatrix;
uniform mat4 tvk3d_ViewProjectionMatrix;
uniform vec4 LightPos;
uniform vec4 UvTiling;
uniform vec4 OverlayColor;
uniform int ClosestJoint;
varying vec3 vNormal;
varying vec3 vToLight;
varying vec3 vToCamera;
varying vec2 vUv;
varying vec4 vOverlay;

void main()
{
    mat4 M = Weights.x * VertParam00[int(BoneIds.x)] + Weights.y * VertParam00[int(BoneIds.y)]
        + Weights.z * VertParam00[int(BoneIds.z)] + Weights.w * VertParam00[int(BoneIds.w)];
    vec4 p = M * Positions;
    vNormal = (M * vec4(Normals.xyz, 0.0)).xyz;
    vToLight = LightPos.xyz - p.xyz;
    vToCamera = tvk3d_ViewMatrix[3].xyz - p.xyz;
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
