#pragma once

/* Plain records that the generated BVH parser fills while it reads a file.
 * The parser's actions are C, so this header is C as well. The caller of the
 * start rule owns the returned BVHData and frees it with BVHDataFree. */

#ifdef __cplusplus
extern "C" {
#endif

#define BVH_MAX_CHILDREN 20
#define BVH_MAX_CHANNELS 6
/* Deeper hierarchies are refused so that neither the parser nor the builders
 * can exhaust the stack on a hostile file. */
#define BVH_MAX_DEPTH 512

enum BVHChannelType {
    BVH_XROTATION = 0,
    BVH_YROTATION = 1,
    BVH_ZROTATION = 2,
    BVH_XPOSITION = 3,
    BVH_YPOSITION = 4,
    BVH_ZPOSITION = 5
};

typedef struct BVHChannel {
    int index; /* column of this channel in every frame of BVHData.values */
    int type; /* a BVHChannelType */
} BVHChannel;

typedef struct BVHJoint {
    int id;
    char* name;
    struct BVHJoint* parent;
    struct BVHJoint* children[BVH_MAX_CHILDREN];
    int childCount;
    double offset[3];
    BVHChannel channels[BVH_MAX_CHANNELS];
    int channelCount;
    struct BVHJoint* previous;
    struct BVHJoint* next;
    int depth; /* 0 for the top joint */
    int droppedChildren; /* children beyond BVH_MAX_CHILDREN, not linked */
    int droppedChannels; /* channels beyond BVH_MAX_CHANNELS, not stored */
} BVHJoint;

typedef struct BVHData {
    BVHJoint* firstJoint;
    BVHJoint* lastJoint;
    int jointCount;
    int channelCount;
    int frameCount;
    double secondsPerFrame;
    double* values;
    int valueCount;
    /* Storage actually held by values: it grows with the values read, up to
     * frameCount x channelCount, so an announced count never drives a huge
     * allocation by itself. */
    long long valueCapacity;
    long long valueLimit;
    int allocationFailed;
    int motionStarted; /* set once the motion header has been read */
    /* Line of the first motion value that does not read as a finite number; 0 when
     * every value does. */
    int nonFiniteLine;
    int valuesScanned; /* 1 when the motion values were read by the row scanner */
    /* 1 when the scanner handed the rows to the caller's sink: valueCount counts
     * them, values holds none. */
    int valuesStreamed;
} BVHData;

BVHData* BVHDataNew(void);
void BVHDataFree(BVHData* data);
BVHJoint* BVHJointNew(BVHData* data, BVHJoint* parent);
void BVHJointSetName(BVHJoint* joint, const char* begin, const char* end);
void BVHJointAddChannel(BVHData* data, BVHJoint* joint, int type);
void BVHDataInitMotion(BVHData* data, int frameCount, int channelCount, double secondsPerFrame);
void BVHDataSetValue(BVHData* data, int index, double value);
/* Takes `count` values read outside the parser, as `count` calls of BVHDataSetValue
 * from index 0 would store them; `values` (malloc'd, `capacity` doubles, at least
 * min(count, the frame table)) becomes the record's. */
void BVHDataAdoptValues(BVHData* data, double* values, long long capacity, long long count);
/* Notes `count` values read outside the parser and handed to the caller rather
 * than stored. */
void BVHDataNoteStreamedValues(BVHData* data, long long count);

/* A malloc'd, NUL-terminated copy of a token text ([begin, end); empty for a null or
 * reversed range); null when memory runs out. */
char* VelkCopyText(const char* begin, const char* end);
/* Locale-independent conversions of number token texts ([begin, end)). */
double VelkParseDouble(const char* begin, const char* end);
/* An optional sign and the digits before the first other character, clamped to
 * the 32-bit range. */
int VelkParseIntPrefix(const char* begin, const char* end);

#ifdef __cplusplus
}
#endif
