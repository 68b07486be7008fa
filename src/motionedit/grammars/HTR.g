grammar HTR;

options {
    language = C;
}

@parser::includes {
#include "motionedit/grammars/HTRData.h"
#include "motionedit/grammars/GrammarText.h"
}

@lexer::includes {
#include "motionedit/grammars/GrammarText.h"
}

htrFile returns [HTRData* data]
scope {
    HTRData* record;
}
@init {
    $htrFile::record = HTRDataNew();
    /* Handed back even when the parse fails, so that its owner can free it. */
    $data = $htrFile::record;
}
    : header segmentHierarchy basePositions frameSections ENDOFFILE
    ;

header
    : HEADER headerBody
    ;

segmentHierarchy
    : SKELETON segmentLinks
    ;

basePositions
    : BASE_POSITION basePositionLines
    ;

headerBody
    : 'FileType' ('HTR' | 'htr')
      'DataType' ('HTRS' | 'htrs')
      'FileVersion' FLOAT
      'NumSegments' segments=FLOAT { $htrFile::record->segmentCount = VELK_TOKEN_INT_PREFIX($segments); }
      'NumFrames' frames=FLOAT { $htrFile::record->frameCount = VELK_TOKEN_INT_PREFIX($frames); }
      'DataFrameRate' rate=FLOAT { $htrFile::record->frameRate = VELK_TOKEN_INT_PREFIX($rate); }
      'EulerRotationOrder' eulerOrder
      'CalibrationUnits' lengthUnit
      'RotationUnits' angleUnit
      'GlobalAxisofGravity' gravityAxis
      'BoneLengthAxis' boneAxis
      'ScaleFactor' scale=FLOAT { $htrFile::record->scaleFactor = VELK_TOKEN_DOUBLE($scale); }
    ;

segmentLinks
    : segmentLink*
    ;

segmentLink
    : child=JOINT_ID parent=JOINT_ID
      {
          HTRDataAddSegmentLink($htrFile::record, VELK_TOKEN_BEGIN($child), VELK_TOKEN_END($child),
                                VELK_TOKEN_BEGIN($parent), VELK_TOKEN_END($parent));
      }
    ;

basePositionLines
    : ( { LA(1) == JOINT_ID && LA(2) == FLOAT && LA(3) == FLOAT && LA(4) == FLOAT && LA(5) == FLOAT
          && LA(6) == FLOAT && LA(7) == FLOAT && LA(8) == FLOAT && (LA(9) == JOINT_ID || LA(9) == ENDOFFILE) }?=>
        basePositionLine
      )*
    ;

basePositionLine
    : JOINT_ID v0=FLOAT v1=FLOAT v2=FLOAT v3=FLOAT v4=FLOAT v5=FLOAT v6=FLOAT
      {
          double values[7];
          values[0] = VELK_TOKEN_DOUBLE($v0);
          values[1] = VELK_TOKEN_DOUBLE($v1);
          values[2] = VELK_TOKEN_DOUBLE($v2);
          values[3] = VELK_TOKEN_DOUBLE($v3);
          values[4] = VELK_TOKEN_DOUBLE($v4);
          values[5] = VELK_TOKEN_DOUBLE($v5);
          values[6] = VELK_TOKEN_DOUBLE($v6);
          HTRDataAddBasePosition($htrFile::record, VELK_TOKEN_BEGIN($JOINT_ID), VELK_TOKEN_END($JOINT_ID), values);
      }
    ;

frameSections
@init {
    HTRDataInitFrames($htrFile::record);
}
    : ( JOINT_ID { HTRDataAddFrameSection($htrFile::record, VELK_TOKEN_BEGIN($JOINT_ID), VELK_TOKEN_END($JOINT_ID)); }
        frameLines
      )*
    ;

frameLines
    : frameLine*
    ;

frameLine
    : n=FLOAT v0=FLOAT v1=FLOAT v2=FLOAT v3=FLOAT v4=FLOAT v5=FLOAT v6=FLOAT
      {
          double values[7];
          values[0] = VELK_TOKEN_DOUBLE($v0);
          values[1] = VELK_TOKEN_DOUBLE($v1);
          values[2] = VELK_TOKEN_DOUBLE($v2);
          values[3] = VELK_TOKEN_DOUBLE($v3);
          values[4] = VELK_TOKEN_DOUBLE($v4);
          values[5] = VELK_TOKEN_DOUBLE($v5);
          values[6] = VELK_TOKEN_DOUBLE($v6);
          HTRDataSetFrame($htrFile::record, VELK_TOKEN_INT_PREFIX($n), values);
      }
    ;

eulerOrder
    : 'XYZ' { $htrFile::record->eulerRotationOrder = 0; }
    | 'YZX' { $htrFile::record->eulerRotationOrder = 1; }
    | 'ZXY' { $htrFile::record->eulerRotationOrder = 2; }
    | 'XZY' { $htrFile::record->eulerRotationOrder = 3; }
    | 'YXZ' { $htrFile::record->eulerRotationOrder = 4; }
    | 'ZYX' { $htrFile::record->eulerRotationOrder = 5; }
    ;

lengthUnit
    : 'm' { $htrFile::record->calibrationUnits = 0; }
    | 'dm' { $htrFile::record->calibrationUnits = 1; }
    | 'cm' { $htrFile::record->calibrationUnits = 2; }
    | 'mm' { $htrFile::record->calibrationUnits = 3; }
    | 'in' { $htrFile::record->calibrationUnits = 4; }
    | 'ft' { $htrFile::record->calibrationUnits = 5; }
    ;

angleUnit
    : 'Degrees' { $htrFile::record->rotationUnits = 0; }
    | 'Radians' { $htrFile::record->rotationUnits = 1; }
    ;

gravityAxis
    : 'X' { $htrFile::record->globalAxisOfGravity = 0; }
    | 'Y' { $htrFile::record->globalAxisOfGravity = 1; }
    | 'Z' { $htrFile::record->globalAxisOfGravity = 2; }
    ;

boneAxis
    : 'X' { $htrFile::record->boneLengthAxis = 0; }
    | 'Y' { $htrFile::record->boneLengthAxis = 1; }
    | 'Z' { $htrFile::record->boneLengthAxis = 2; }
    ;

HEADER : '[Header]' ;
SKELETON : '[SegmentNames&Hierarchy]' ;
BASE_POSITION : '[BasePosition]' ;
ENDOFFILE : '[EndOfFile]' ;

JOINT_ID
    : '['? ('a'..'z' | 'A'..'Z' | '_') ('a'..'z' | 'A'..'Z' | '0'..'9' | '_')* ']'?
    ;

FLOAT
    : '-'? ( ('0'..'9')+ '.' ('0'..'9')* EXPONENT?
           | '.' ('0'..'9')+ EXPONENT?
           | ('0'..'9')+ EXPONENT?
           )
    ;

SL_COMMENT
    : '#' ~('\n' | '\r')* { SKIP(); }
    ;

WS
    : (' ' | '\t' | '\r' | '\n')+ { SKIP(); }
    ;

fragment
EXPONENT
    : ('e' | 'E') ('+' | '-')? ('0'..'9')+
    ;
