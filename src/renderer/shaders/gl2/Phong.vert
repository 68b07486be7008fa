#version 120
attribute vec4 tvk3d_Position;
attribute vec3 tvk3d_Normal;
attribute vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ViewMatrix;
uniform mat4 tvk3d_ModelViewMatrix;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
uniform mat4 tvk3d_TextureMatrix;
uniform vec4 lightPosition;
uniform vec4 uvTiling;
varying vec3 vNormal;
varying vec3 vToLight;
varying vec3 vToEye;
varying vec2 vUv;
varying vec4 vShadowCoord;

// Lighting in camera space.
void main()
{
    vec4 position = vec4(tvk3d_Position.xyz, 1.0);
    vec4 cameraPosition = tvk3d_ModelViewMatrix * position;
    vNormal = (tvk3d_ModelViewMatrix * vec4(tvk3d_Normal, 0.0)).xyz;
    vToLight = (tvk3d_ViewMatrix * lightPosition).xyz - cameraPosition.xyz;
    vToEye = -cameraPosition.xyz;
    vUv = (tvk3d_TexCoord0 * uvTiling).xy;
    vShadowCoord = tvk3d_TextureMatrix * cameraPosition;
    gl_Position = tvk3d_ModelViewProjectionMatrix * position;
}
