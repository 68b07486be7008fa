#version 150
in vec4 tvk3d_Position;
in vec3 tvk3d_Normal;
in vec4 tvk3d_Color;
in vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
out vec3 vObject;

void main()
{
    vObject = tvk3d_Position.xyz;
    gl_Position = tvk3d_ModelViewProjectionMatrix * vec4(tvk3d_Position.xyz, 1.0);
}
