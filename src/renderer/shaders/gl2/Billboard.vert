#version 120
attribute vec4 tvk3d_Position;
attribute vec4 tvk3d_TexCoord0;
uniform mat4 tvk3d_ModelViewMatrix;
uniform mat4 tvk3d_ProjectionMatrix;
uniform vec4 Param00;
varying vec2 vUv;

void main()
{
    vUv = tvk3d_TexCoord0.xy;
    vec4 viewPosition = Param00.x == 0.0 ? vec4(tvk3d_Position.xyz + tvk3d_ModelViewMatrix[3].xyz, 1.0)
                                         : tvk3d_ModelViewMatrix * vec4(tvk3d_Position.xyz, 1.0);
    gl_Position = tvk3d_ProjectionMatrix * viewPosition;
}
