#version 150
in vec4 tvk3d_Position;
in vec4 tvk3d_Color;
in mat4 tvk3d_InstanceModelView;
in vec4 tvk3d_Instance0;
in vec4 tvk3d_Instance1;
uniform mat4 tvk3d_ProjectionMatrix;
uniform vec4 VertParam00;
out vec4 vColor;

// 3dIcons for many copies in one draw: each copy brings its model-view matrix and its two icon colours, and the
// arithmetic stays that of 3dIcons so that a copy covers the pixels, in the colours, that drawing it alone does.
void main()
{
    mat4 facing = tvk3d_InstanceModelView;
    facing[0] = vec4(VertParam00.w, 0.0, 0.0, 0.0);
    facing[1] = vec4(0.0, VertParam00.w, 0.0, 0.0);
    facing[2] = vec4(0.0);
    gl_Position = tvk3d_ProjectionMatrix * facing * vec4(tvk3d_Position.xyz, 1.0);
    vColor = tvk3d_Color.x * tvk3d_Instance0 + tvk3d_Color.y * tvk3d_Instance1;
}
