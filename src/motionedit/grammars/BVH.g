grammar BVH;

options {
    language = C;
}

@parser::includes {
#include <limits.h>
#include "motionedit/grammars/BVHData.h"
#include "motionedit/grammars/GrammarText.h"
}

@lexer::includes {
#include "motionedit/grammars/GrammarText.h"
}

@parser::members {
/* Shared by every BVH parse of the process: one parse at a time. */
static int gChannelCounter = 0;
static int gValueIndex = 0;
static int gFrameCount = 0;
static double gSecondsPerFrame = 0.0;
}

bvhFile returns [BVHData* data]
scope {
    BVHData* record;
}
@init {
    $bvhFile::record = BVHDataNew();
    /* The record is handed back even when the parse fails, so that its owner can free it;
     * the error count tells whether it can be used. */
    $data = $bvhFile::record;
    gChannelCounter = 0;
    gValueIndex = 0;
}
    : 'HIERARCHY' hierarchyNode[NULL] motion
    ;

hierarchyNode[BVHJoint* parent]
scope {
    BVHJoint* joint;
}
@init {
    $hierarchyNode::joint = BVHJointNew($bvhFile::record, parent);
}
    : { parent == NULL || parent->depth < BVH_MAX_DEPTH - 1 }?
      ( endSite
      | ('JOINT' | 'ROOT') ID
        { BVHJointSetName($hierarchyNode::joint, VELK_TOKEN_BEGIN($ID), VELK_TOKEN_END($ID)); }
        '{' jointData hierarchyNode[$hierarchyNode::joint]* '}'
      )
    ;

jointData
    : offset channels
    ;

offset
    : 'OFFSET' x=FLOAT y=FLOAT z=FLOAT
      {
          if ($hierarchyNode::joint) {
              $hierarchyNode::joint->offset[0] = VELK_TOKEN_DOUBLE($x);
              $hierarchyNode::joint->offset[1] = VELK_TOKEN_DOUBLE($y);
              $hierarchyNode::joint->offset[2] = VELK_TOKEN_DOUBLE($z);
          }
      }
    ;

channels
    : 'CHANNELS' FLOAT positionChannels? rotationChannels
    ;

positionChannels
    : positionChannel positionChannel positionChannel
    ;

positionChannel
@init {
    ++gChannelCounter;
}
    : 'Xposition' { BVHJointAddChannel($bvhFile::record, $hierarchyNode::joint, BVH_XPOSITION); }
    | 'Yposition' { BVHJointAddChannel($bvhFile::record, $hierarchyNode::joint, BVH_YPOSITION); }
    | 'Zposition' { BVHJointAddChannel($bvhFile::record, $hierarchyNode::joint, BVH_ZPOSITION); }
    ;

rotationChannels
    : rotationChannel rotationChannel rotationChannel
    ;

rotationChannel
@init {
    ++gChannelCounter;
}
    : 'Xrotation' { BVHJointAddChannel($bvhFile::record, $hierarchyNode::joint, BVH_XROTATION); }
    | 'Yrotation' { BVHJointAddChannel($bvhFile::record, $hierarchyNode::joint, BVH_YROTATION); }
    | 'Zrotation' { BVHJointAddChannel($bvhFile::record, $hierarchyNode::joint, BVH_ZROTATION); }
    ;

endSite
    : 'End Site' '{' offset '}'
    ;

motion
    : MOTION frames frameTime
      { BVHDataInitMotion($bvhFile::record, gFrameCount, gChannelCounter, gSecondsPerFrame); }
      frameValue*
    ;

frames
    : FRAMES SEMICOLUMN FLOAT { gFrameCount = VELK_TOKEN_INT_PREFIX($FLOAT); }
    ;

frameTime
    : FRAME TIME SEMICOLUMN FLOAT { gSecondsPerFrame = VELK_TOKEN_DOUBLE($FLOAT); }
    ;

frameValue
    : FLOAT
      {
          BVHDataSetValue($bvhFile::record, gValueIndex, VELK_TOKEN_DOUBLE($FLOAT));
          if (gValueIndex < INT_MAX) {
              ++gValueIndex;
          }
      }
    ;

MOTION : 'MOTION' ;
FRAMES : 'Frames' ;
FRAME : 'Frame' ;
TIME : 'Time' ;
SEMICOLUMN : ':' ;

ID
    : ('a'..'z' | 'A'..'Z' | '_') ('a'..'z' | 'A'..'Z' | '0'..'9' | '_')*
    ;

FLOAT
    : '-'? ( ('0'..'9')+ '.' ('0'..'9')* EXPONENT?
           | '.' ('0'..'9')+ EXPONENT?
           | ('0'..'9')+ EXPONENT?
           )
    ;

WS
    : (' ' | '\t' | '\r' | '\n')+ { SKIP(); }
    ;

fragment
EXPONENT
    : ('e' | 'E') ('+' | '-')? ('0'..'9')+
    ;
