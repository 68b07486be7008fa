#version 120
attribute vec4 tvk3d_Position;
attribute vec4 tvk3d_Color;
attribute vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
varying vec4 vColor;

void main()
{
    vColor = tvk3d_Color;
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
}
