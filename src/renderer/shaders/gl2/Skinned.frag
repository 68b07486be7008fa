#version 120
varying vec3 vNormal;
varying vec3 vToLight;
varying vec3 vToCamera;
varying vec2 vUv;
varying vec4 vOverlay;
uniform vec4 SceneAmbient;
uniform vec4 LightColour;
uniform vec4 MaterialDiffuse;
uniform vec4 MaterialSpecular;
uniform float MaterialShininess;
uniform int Textured;
uniform sampler2D Sampler0;

void main()
{
    vec3 N = normalize(vNormal);
    vec3 L = normalize(vToLight);
    vec3 E = normalize(vToCamera);
    vec4 base = Textured == 1 ? texture2D(Sampler0, vUv) : MaterialDiffuse;
    vec4 colour = SceneAmbient * base;
    float nl = dot(N, L);
    if (nl > 0.0) {
        vec3 R = reflect(-L, N);
        colour.rgb += LightColour.rgb * MaterialDiffuse.rgb * nl * base.rgb
            + LightColour.rgb * MaterialSpecular.rgb * pow(max(dot(R, E), 0.0), MaterialShininess) * MaterialSpecular.w;
    }
    gl_FragColor = vec4(mix(colour.rgb, vOverlay.rgb, vOverlay.a), colour.a);
}
