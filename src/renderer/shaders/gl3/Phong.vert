#version 150
in vec4 tvk3d_Position;
in vec3 tvk3d_Normal;
in vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ModelMatrix;
uniform mat4 tvk3d_ViewMatrix;
uniform mat4 tvk3d_ModelViewMatrix;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
uniform mat4 tvk3d_TextureMatrix;
uniform vec4 LightPos;
uniform vec4 CamWorldPos;
uniform vec4 uvTiling;
out vec3 vNormal;
out vec3 vToLight;
out vec3 vToCamera;
out vec2 vUv;
out vec4 vShadowCoord;

void main()
{
    vec4 position = vec4(tvk3d_Position.xyz, 1.0);
    vec4 q = tvk3d_ModelMatrix * position;
    vNormal = (tvk3d_ModelMatrix * vec4(tvk3d_Normal, 0.0)).xyz;
    vUv = (tvk3d_TexCoord0 * uvTiling).xy;
    vToLight = LightPos.xyz - q.xyz * LightPos.w;
    vToCamera = CamWorldPos.xyz - q.xyz;
    vShadowCoord = tvk3d_TextureMatrix * (tvk3d_ModelViewMatrix * position);
    gl_Position = tvk3d_ModelViewProjectionMatrix * position;
}
