#version 150
in vec4 tvk3d_Position;
in vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ModelViewMatrix;
uniform mat4 tvk3d_ProjectionMatrix;
uniform vec4 VertParam00;
out vec2 vUv;

void main()
{
    mat4 facing = tvk3d_ModelViewMatrix;
    facing[0] = vec4(VertParam00.w, 0.0, 0.0, 0.0);
    facing[1] = vec4(0.0, VertParam00.w, 0.0, 0.0);
    facing[2] = vec4(0.0, 0.0, VertParam00.w, 0.0);
    vUv = tvk3d_TexCoord0.xy;
    gl_Position = tvk3d_ProjectionMatrix * facing * vec4(tvk3d_Position.xyz, 1.0);
}
