#version 120
attribute vec4 tvk3d_Position;
attribute vec4 tvk3d_Color;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
varying vec4 vColor;

void main()
{
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
    vColor = tvk3d_Color;
}
