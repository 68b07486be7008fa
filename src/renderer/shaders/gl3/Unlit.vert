#version 150
in vec4 tvk3d_Position;
in vec4 tvk3d_Color;
in vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
uniform vec4 uvTiling;
out vec2 vUv;

void main()
{
    vUv = (tvk3d_TexCoord0 * uvTiling).xy;
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
}
