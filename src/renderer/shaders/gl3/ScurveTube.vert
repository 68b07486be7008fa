#version 150
in vec4 tvk3d_Position;
in vec4 tvk3d_Normal;
uniform mat4 tvk3d_ModelMatrix;
uniform mat4 tvk3d_ViewMatrix;
uniform mat4 tvk3d_ModelViewProjectionMatrix;
out vec4 vColor;

void main()
{
    vec3 N = normalize((tvk3d_ModelMatrix * vec4(tvk3d_Normal.xyz, 0.0)).xyz);
    vec3 L = -normalize(vec3(tvk3d_ViewMatrix[0][2], tvk3d_ViewMatrix[1][2], tvk3d_ViewMatrix[2][2]));
    vec3 up = normalize(vec3(tvk3d_ViewMatrix[0][1], tvk3d_ViewMatrix[1][1], tvk3d_ViewMatrix[2][1]));
    float s = max(dot(reflect(L, N), up), 0.0);
    vColor = vec4(0.5, 1.0, 0.5, 0.5) + vec4(1.0, 1.0, 1.0, 0.5) * s * s;
    vColor.rgb *= dot(N, L);
    gl_Position = tvk3d_ModelViewProjectionMatrix * tvk3d_Position;
}
