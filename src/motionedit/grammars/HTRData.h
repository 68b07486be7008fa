#pragma once

/* Plain record that the generated HTR parser fills while it reads a file. The
 * caller of the start rule owns it and frees it with HTRDataFree. */

#ifdef __cplusplus
extern "C" {
#endif

/* The header's counts are checked before any frame is read: a count out of its
 * range, or segments x frames beyond the table limit, gets no table and the file
 * is refused. Each count has its own bound, so a header of zero frames cannot
 * carry an absurd segment count through the product test. Every section read
 * takes a whole row of frames, so the frame bound (over two hours at 120 frames
 * per second) is also what one section may cost. */
#define HTR_MAX_SEGMENTS (1 << 16)
#define HTR_MAX_FRAMES (1 << 20)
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
    /* Rows of the table and section names exist only for the sections read so far
     * (storedSections of them, room for sectionCapacity), so memory follows the
     * file, not its header. */
    HTRFrame* frameTable;
    char** frameSectionNames;
    int storedSections;
    int sectionCapacity;
    int framesReady;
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
