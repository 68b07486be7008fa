#version 150
in vec4 tvk3d_Position;
in vec3 tvk3d_Normal;
uniform mat4 tvk3d_ModelMatrix;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
out vec3 vNormal;
out vec3 vWorld;

void main()
{
    vNormal = (tvk3d_ModelMatrix * vec4(tvk3d_Normal, 0.0)).xyz;
    vWorld = (tvk3d_ModelMatrix * vec4(tvk3d_Position.xyz, 1.0)).xyz;
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
}
