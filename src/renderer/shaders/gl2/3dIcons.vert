#version 120
attribute vec4 tvk3d_Position;
attribute vec4 tvk3d_Color;
uniform mat4 tvk3d_ModelViewMatrix;
uniform mat4 tvk3d_ProjectionMatrix;
uniform vec4 VertParam00;
uniform vec4 IconMat0;
uniform vec4 IconMat1;
varying vec4 vColor;

// A camera-facing icon of size w, scaled in depth too; the vertex colour's red and green weigh its two colours.
void main()
{
    mat4 facing = tvk3d_ModelViewMatrix;
    facing[0] = vec4(VertParam00.w, 0.0, 0.0, 0.0);
    facing[1] = vec4(0.0, VertParam00.w, 0.0, 0.0);
    facing[2] = vec4(0.0, 0.0, VertParam00.w, 0.0);
    gl_Position = tvk3d_ProjectionMatrix * facing * vec4(tvk3d_Position.xyz, 1.0);
    vColor = tvk3d_Color.x * IconMat0 + tvk3d_Color.y * IconMat1;
}
