#pragma once

/* Plain record that the generated HTR parser fills while it reads a file. The
 * caller of the start rule owns it and frees it with HTRDataFree. */

#ifdef __cplusplus
extern "C" {
#endif

/* The frame table is sized from the header before any frame is read; a header
 * asking for more entries than this gets no table and the file is refused. */
#define HTR_MAX_FRAME_TABLE_ENTRIES (1 << 23)

typedef struct HTRSegmentLink {
    char* childName;
    char* parentName;
    struct HTRSegmentLink* previous;
    struct HTRSegmentLink* next;
} HTRSegmentLink;

typedef struct HTRBasePosition {
    char* name;
    double tx, ty, tz, rx, ry, rz, boneLength;
    struct HTRBasePosition* previous;
    struct HTRBasePosition* next;
} HTRBasePosition;

typedef struct HTRFrame {
    double tx, ty, tz, rx, ry, rz, scaleFactor;
} HTRFrame;

typedef struct HTRData {
    int segmentCount;
    int frameCount;
    int frameRate;
    int eulerRotationOrder;
    int calibrationUnits;
    int rotationUnits;
    int globalAxisOfGravity;
    int boneLengthAxis;
    double scaleFactor;
    HTRSegmentLink* firstSegmentLink;
    HTRSegmentLink* lastSegmentLink;
    HTRBasePosition* firstBasePosition;
    HTRBasePosition* lastBasePosition;
    HTRFrame* frameTable;
    char** frameSectionNames;
    int lastFrameSection;
    /* What did not fit the header's counts: parsed, never stored. */
    int droppedSections;
    int droppedFrames;
    int frameTableRefused; /* counts out of range or too large for a table */
} HTRData;

HTRData* HTRDataNew(void);
void HTRDataFree(HTRData* data);
void HTRDataAddSegmentLink(
    HTRData* data, const char* childBegin, const char* childEnd, const char* parentBegin, const char* parentEnd);
void HTRDataAddBasePosition(HTRData* data, const char* nameBegin, const char* nameEnd, const double values[7]);
void HTRDataInitFrames(HTRData* data);
void HTRDataAddFrameSection(HTRData* data, const char* nameBegin, const char* nameEnd);
void HTRDataSetFrame(HTRData* data, int frameNumber, const double values[7]);

#ifdef __cplusplus
}
#endif
