/*
 * Fills the HTR record piece by piece as a file is read. Segment links and base positions join
 * doubly linked lists in file order; frames go into one flat table with a row per section, which
 * HTRDataInitFrames admits, HTRDataAddFrameSection grows and HTRDataSetFrame fills. These three
 * share lastFrameSection as the current row, so they must run in that order, after the header's
 * counts are set. Sections and frames that do not fit are counted as dropped.
 */
#include "motionedit/grammars/HTRData.h"

#include "motionedit/grammars/BVHData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Links the item in after the last one. Its next pointer is not written here and must already be
// null, which the calloc in both callers provides.
template <typename Item> void Append(Item*& first, Item*& last, Item* item)
{
    item->previous = last;
    if (last) {
        last->next = item;
    } else {
        first = item;
    }
    last = item;
}

void ReleaseFrames(HTRData* data)
{
    if (data->frameSectionNames) {
        for (int i = 0; i < data->storedSections; ++i) {
            std::free(data->frameSectionNames[i]);
        }
    }
    std::free(data->frameSectionNames);
    std::free(data->frameTable);
    data->frameSectionNames = nullptr;
    data->frameTable = nullptr;
    data->storedSections = 0;
    data->sectionCapacity = 0;
}

// One more section: a name slot and a zeroed row of frames, the room doubling up to the header's segment count.
bool AddSectionRow(HTRData* data)
{
    const size_t rowLength = static_cast<size_t>(data->frameCount);
    if (data->storedSections == data->sectionCapacity) {
        // The caller has checked that storedSections is below segmentCount, so the new capacity
        // has room for at least one more row: with 10 segments the steps are 4, 8, 10.
        const int capacity = std::min(data->segmentCount, std::max(4, data->sectionCapacity * 2));
        char** names
            = static_cast<char**>(std::realloc(data->frameSectionNames, static_cast<size_t>(capacity) * sizeof(char*)));
        if (!names) {
            return false;
        }
        // Each pointer is stored as soon as its realloc succeeds, because the old block may be
        // gone; the capacity rises only once both blocks have grown.
        data->frameSectionNames = names;
        if (rowLength > 0) {
            HTRFrame* table = static_cast<HTRFrame*>(
                std::realloc(data->frameTable, static_cast<size_t>(capacity) * rowLength * sizeof(HTRFrame)));
            if (!table) {
                return false;
            }
            data->frameTable = table;
        }
        data->sectionCapacity = capacity;
    }
    const int section = data->storedSections;
    data->frameSectionNames[section] = nullptr;
    if (rowLength > 0) {
        std::memset(data->frameTable + static_cast<size_t>(section) * rowLength, 0, rowLength * sizeof(HTRFrame));
    }
    ++data->storedSections;
    return true;
}

} // namespace

extern "C" {

HTRData* HTRDataNew(void)
{
    HTRData* data = static_cast<HTRData*>(std::calloc(1, sizeof(HTRData)));
    if (data) {
        // No section yet: the first increment in HTRDataAddFrameSection then gives row 0.
        data->lastFrameSection = -1;
    }
    return data;
}

void HTRDataFree(HTRData* data)
{
    if (!data) {
        return;
    }
    for (HTRSegmentLink* link = data->firstSegmentLink; link;) {
        HTRSegmentLink* next = link->next;
        std::free(link->childName);
        std::free(link->parentName);
        std::free(link);
        link = next;
    }
    for (HTRBasePosition* position = data->firstBasePosition; position;) {
        HTRBasePosition* next = position->next;
        std::free(position->name);
        std::free(position);
        position = next;
    }
    ReleaseFrames(data);
    std::free(data);
}

void HTRDataAddSegmentLink(
    HTRData* data, const char* childBegin, const char* childEnd, const char* parentBegin, const char* parentEnd)
{
    HTRSegmentLink* link = static_cast<HTRSegmentLink*>(std::calloc(1, sizeof(HTRSegmentLink)));
    if (!link) {
        return;
    }
    link->childName = VelkCopyText(childBegin, childEnd);
    link->parentName = VelkCopyText(parentBegin, parentEnd);
    Append(data->firstSegmentLink, data->lastSegmentLink, link);
}

void HTRDataAddBasePosition(HTRData* data, const char* nameBegin, const char* nameEnd, const double values[7])
{
    HTRBasePosition* position = static_cast<HTRBasePosition*>(std::calloc(1, sizeof(HTRBasePosition)));
    if (!position) {
        return;
    }
    position->name = VelkCopyText(nameBegin, nameEnd);
    position->tx = values[0];
    position->ty = values[1];
    position->tz = values[2];
    position->rx = values[3];
    position->ry = values[4];
    position->rz = values[5];
    position->boneLength = values[6];
    Append(data->firstBasePosition, data->lastBasePosition, position);
}

// Judges the header's counts once and allocates nothing, since rows come with their sections. A
// repeated call only moves back before row 0, so the sections that follow overwrite the stored
// ones.
void HTRDataInitFrames(HTRData* data)
{
    data->lastFrameSection = -1;
    if (data->framesReady || data->frameTableRefused) {
        return;
    }
    // Two counts can each be in range and still be refused: 100 segments by 100000 frames make
    // 10000000 entries, above the limit of 8388608.
    const long long entries = static_cast<long long>(data->segmentCount) * static_cast<long long>(data->frameCount);
    if (data->segmentCount < 0 || data->segmentCount > HTR_MAX_SEGMENTS || data->frameCount < 0
        || data->frameCount > HTR_MAX_FRAMES || entries > HTR_MAX_FRAME_TABLE_ENTRIES) {
        data->frameTableRefused = 1;
        return;
    }
    data->framesReady = 1;
}

void HTRDataAddFrameSection(HTRData* data, const char* nameBegin, const char* nameEnd)
{
    // Advances even for a section that is then dropped, so that HTRDataSetFrame rejects its frames
    // instead of writing them into the previous row.
    ++data->lastFrameSection;
    const int section = data->lastFrameSection;
    if (!data->framesReady || section >= data->segmentCount || section > data->storedSections) {
        ++data->droppedSections;
        return;
    }
    if (section == data->storedSections && !AddSectionRow(data)) {
        ReleaseFrames(data);
        data->framesReady = 0;
        data->frameTableRefused = 1;
        ++data->droppedSections;
        return;
    }
    // The section name is written in brackets; a name too short to hold both is kept empty.
    const bool bracketed = nameBegin && nameEnd - nameBegin >= 2;
    char* name = bracketed ? VelkCopyText(nameBegin + 1, nameEnd - 1) : VelkCopyText(nullptr, nullptr);
    // Frees the earlier name when HTRDataInitFrames has restarted the rows; a fresh row holds null
    // here.
    std::free(data->frameSectionNames[section]);
    data->frameSectionNames[section] = name;
}

void HTRDataSetFrame(HTRData* data, int frameNumber, const double values[7])
{
    const int section = data->lastFrameSection;
    if (!data->frameTable || section < 0 || section >= data->storedSections || frameNumber < 1
        || frameNumber > data->frameCount) {
        ++data->droppedFrames;
        return;
    }
    // Frame numbers start at 1: with 100 frames per row, frame 5 of section 2 lands at 2 * 100 + 5
    // - 1 = 204.
    HTRFrame& frame = data->frameTable[static_cast<long long>(section) * data->frameCount + frameNumber - 1];
    frame.tx = values[0];
    frame.ty = values[1];
    frame.tz = values[2];
    frame.rx = values[3];
    frame.ry = values[4];
    frame.rz = values[5];
    frame.scaleFactor = values[6];
}

} // extern "C"
