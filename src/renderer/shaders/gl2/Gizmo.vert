#version 120
attribute vec4 tvk3d_Position;
attribute vec3 tvk3d_Normal;
attribute vec4 tvk3d_Color;
attribute vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
varying vec3 vObject;

void main()
{
    vObject = tvk3d_Position.xyz;
    gl_Position = tvk3d_ModelViewProjectionMatrix * vec4(tvk3d_Position.xyz, 1.0);
}
