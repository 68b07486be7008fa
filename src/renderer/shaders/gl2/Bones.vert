#version 120
attribute vec4 tvk3d_Position;
uniform mat4 tvk3d_ModelMatrix;
uniform mat4 tvk3d_ViewMatrix;
uniform mat4 tvk3d_ModelViewMatrix;
uniform mat4 tvk3d_ProjectionMatrix;
uniform vec4 ModelPos;
uniform vec4 VertParam00;
varying vec3 vObject;

// x of VertParam00 picks the transform: 0.1 clip-space geometry, 0.2 a camera-facing shape of size w, 0.3 a bone
// turned about its own axis towards ModelPos; anything else the plain transform.
void main()
{
    vObject = tvk3d_Position.xyz;
    vec4 p = vec4(tvk3d_Position.xyz, 1.0);
    if (VertParam00.x == 0.1) {
        gl_Position = tvk3d_ModelMatrix * p;
    } else if (VertParam00.x == 0.2) {
        mat4 facing = tvk3d_ModelViewMatrix;
        facing[0] = vec4(VertParam00.w, 0.0, 0.0, 0.0);
        facing[1] = vec4(0.0, VertParam00.w, 0.0, 0.0);
        facing[2] = vec4(0.0, 0.0, VertParam00.w, 0.0);
        gl_Position = tvk3d_ProjectionMatrix * facing * p;
    } else if (VertParam00.x == 0.3) {
        vec3 d = ModelPos.xyz - p.xyz;
        d.y = 0.0;
        d = normalize(d);
        float angle = acos(clamp(dot(d, vec3(0.0, 0.0, 1.0)), -1.0, 1.0));
        vec3 axis = cross(vec3(0.0, 0.0, 1.0), d);
        axis = length(axis) > 1e-6 ? normalize(axis) : vec3(0.0, 1.0, 0.0);
        vec4 q = vec4(axis * sin(angle * 0.5), cos(angle * 0.5));
        vec3 turned = p.xyz + 2.0 * cross(q.xyz, cross(q.xyz, p.xyz) + q.w * p.xyz);
        gl_Position = tvk3d_ProjectionMatrix * tvk3d_ViewMatrix * tvk3d_ModelMatrix * vec4(turned, 1.0);
    } else {
        gl_Position = tvk3d_ProjectionMatrix * tvk3d_ViewMatrix * tvk3d_ModelMatrix * p;
    }
}
