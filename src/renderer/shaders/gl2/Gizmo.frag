#version 120
varying vec3 vObject;
uniform vec4 CamPos_MS;
uniform vec4 materialDiffuse;
uniform vec4 Param00;

void main()
{
    if (Param00.x == 1.0) {
        // Parts turned away from the camera fade out.
        float facing = dot(normalize(vObject), normalize(CamPos_MS.xyz)) * 0.5 + 0.5;
        gl_FragColor = vec4(materialDiffuse.rgb, materialDiffuse.a * facing * facing);
    } else {
        gl_FragColor = materialDiffuse * Param00.y + vec4((vObject * 0.5 + 0.5) * materialDiffuse.rgb, materialDiffuse.a) * Param00.z;
    }
}
