#version 120
varying vec2 vUv;
uniform sampler2D tex0;

void main()
{
    vec4 texel = texture2D(tex0, vUv);
    gl_FragColor = vec4(texel.rgb, texel.b);
}
