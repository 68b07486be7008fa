#version 150
in vec4 tvk3d_Position;
uniform mat4 tvk3d_ModelViewProjectionMatrix;

void main()
{
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
}
