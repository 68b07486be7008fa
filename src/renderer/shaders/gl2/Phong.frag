#version 120
varying vec3 vNormal;
varying vec3 vToLight;
varying vec3 vToEye;
varying vec2 vUv;
varying vec4 vShadowCoord;
uniform vec4 sceneAmbient;
uniform vec4 lightDiffuse;
uniform vec4 materialDiffuse;
uniform vec4 materialSpecular;
uniform float materialShininess;
uniform int textured;
uniform int shadowed;
uniform sampler2D tex0;
uniform sampler2DShadow shadowMap0;

float ShadowFactor()
{
    if (shadowed != 1 || vShadowCoord.w <= 0.0)
        return 1.0;
    vec3 c = vShadowCoord.xyz / vShadowCoord.w;
    if (!(c.x > 0.01 && c.x < 0.99 && c.y > 0.01 && c.y < 0.99))
        return 1.0;
    vec2 taps[12];
    taps[0] = vec2(0.617481, -0.613392);
    taps[1] = vec2(-0.040254, 0.170019);
    taps[2] = vec2(0.791925, -0.299417);
    taps[3] = vec2(0.493210, 0.645680);
    taps[4] = vec2(0.027070, 0.421003);
    taps[5] = vec2(-0.271096, -0.817194);
    taps[6] = vec2(-0.668203, -0.705374);
    taps[7] = vec2(-0.108615, 0.977050);
    taps[8] = vec2(0.142369, 0.063326);
    taps[9] = vec2(0.326090, -0.667531);
    taps[10] = vec2(-0.295755, -0.098422);
    taps[11] = vec2(0.215369, -0.885922);
    float sum = 0.0;
    for (int i = 0; i < 12; ++i)
        sum += shadow2D(shadowMap0, vec3(c.xy + 0.002 * taps[i], c.z)).z;
    return clamp(sum / 12.0, 0.1, 1.0);
}

void main()
{
    vec3 N = normalize(vNormal);
    vec3 L = normalize(vToLight);
    vec3 E = normalize(vToEye);
    vec4 base = textured == 1 ? texture2D(tex0, vUv) : materialDiffuse;
    vec4 colour = sceneAmbient * base;
    float nl = dot(N, L);
    if (nl > 0.0) {
        vec3 R = reflect(-L, N);
        colour += lightDiffuse * materialDiffuse * nl * base
            + lightDiffuse * materialSpecular * pow(max(dot(R, E), 0.0), materialShininess);
    }
    gl_FragColor = vec4(colour.rgb * ShadowFactor(), 1.0);
}
