#version 150
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 CamWorldPos;
uniform vec4 SceneAmbient;
uniform vec4 DebugParam;
out vec4 fragColor;

// Clear where the sphere faces the camera, tinted at its rim, with a white spot at its centre.
void main()
{
    vec3 N = normalize(vNormal);
    vec3 V = normalize(CamWorldPos.xyz - vWorld);
    float e = dot(N, V);
    float c = (1.0 - e) - DebugParam.y;
    float h = pow(e * e, 16.0);
    fragColor = vec4(SceneAmbient.rgb * c + h, c + h);
}
