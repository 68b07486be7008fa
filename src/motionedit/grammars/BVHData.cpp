/*
 * Builds, fills and frees the C record behind a BVH parse, and converts token texts to strings and
 * numbers. Joints are appended to a file-order list that owns them, while parent and child
 * pointers only refer into it. BVHDataInitMotion then sets how many values may be stored; they
 * arrive one by one through BVHDataSetValue, or in one go from a reader outside the parser. Memory
 * comes from the malloc family, so it must go back through free.
 */
#include "motionedit/grammars/BVHData.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

bool GrowValues(BVHData* data, long long needed)
{
    long long capacity = std::max<long long>(data->valueCapacity, 1024);
    // Doubling keeps reallocations few. With a limit of 3000, storage goes 1024, 2048, then 4096
    // cut to 3000; the cut still covers `needed` because callers ask only for indices below the
    // limit.
    while (capacity < needed) {
        capacity *= 2;
    }
    capacity = std::min(capacity, data->valueLimit);
    void* grown = std::realloc(data->values, static_cast<size_t>(capacity) * sizeof(double));
    if (!grown) {
        // The old block survives a failed realloc and stays with the record; the flag stops later
        // values from trying again.
        data->allocationFailed = 1;
        return false;
    }
    data->values = static_cast<double*>(grown);
    data->valueCapacity = capacity;
    return true;
}

} // namespace

extern "C" {

BVHData* BVHDataNew(void)
{
    // Zeroed memory means empty lists and a value limit of 0, so no value is stored before
    // BVHDataInitMotion.
    return static_cast<BVHData*>(std::calloc(1, sizeof(BVHData)));
}

void BVHDataFree(BVHData* data)
{
    if (!data) {
        return;
    }
    // Walking the list rather than the tree also reaches joints that their parent had no room to
    // link.
    BVHJoint* joint = data->firstJoint;
    while (joint) {
        BVHJoint* next = joint->next;
        std::free(joint->name);
        std::free(joint);
        joint = next;
    }
    std::free(data->values);
    std::free(data);
}

BVHJoint* BVHJointNew(BVHData* data, BVHJoint* parent)
{
    if (!data) {
        return nullptr;
    }
    BVHJoint* joint = static_cast<BVHJoint*>(std::calloc(1, sizeof(BVHJoint)));
    if (!joint) {
        return nullptr;
    }
    joint->id = data->jointCount++;
    joint->parent = parent;
    joint->depth = parent ? parent->depth + 1 : 0;
    // A provisional name that lasts until BVHJointSetName replaces it: a nameless joint under
    // "Head" is "Head_EndSite". The suffix's size includes its terminator.
    static const char kSuffix[] = "_EndSite";
    const char* parentName = (parent && parent->name) ? parent->name : "";
    const size_t parentLength = std::strlen(parentName);
    joint->name = static_cast<char*>(std::malloc(parentLength + sizeof(kSuffix)));
    if (joint->name) {
        std::memcpy(joint->name, parentName, parentLength);
        std::memcpy(joint->name + parentLength, kSuffix, sizeof(kSuffix));
    }
    joint->previous = data->lastJoint;
    if (data->lastJoint) {
        data->lastJoint->next = joint;
    } else {
        data->firstJoint = joint;
    }
    data->lastJoint = joint;
    if (parent) {
        if (parent->childCount < BVH_MAX_CHILDREN) {
            parent->children[parent->childCount++] = joint;
        } else {
            ++parent->droppedChildren;
        }
    }
    return joint;
}

void BVHJointSetName(BVHJoint* joint, const char* begin, const char* end)
{
    if (!joint) {
        return;
    }
    char* name = VelkCopyText(begin, end);
    if (name) {
        std::free(joint->name);
        joint->name = name;
    }
}

void BVHJointAddChannel(BVHData* data, BVHJoint* joint, int type)
{
    if (!data) {
        return;
    }
    // The column is counted even when the channel is not kept, so later joints stay aligned with
    // the file: a seventh channel in column 6 is dropped, yet the next joint starts at column 7.
    const int index = data->channelCount++;
    if (!joint) {
        return;
    }
    if (joint->channelCount >= BVH_MAX_CHANNELS) {
        ++joint->droppedChannels;
        return;
    }
    joint->channels[joint->channelCount].index = index;
    joint->channels[joint->channelCount].type = type;
    ++joint->channelCount;
}

void BVHDataInitMotion(BVHData* data, int frameCount, int channelCount, double secondsPerFrame)
{
    if (!data) {
        return;
    }
    data->frameCount = frameCount;
    data->channelCount = channelCount;
    data->secondsPerFrame = secondsPerFrame;
    data->motionStarted = 1;
    std::free(data->values);
    data->values = nullptr;
    data->valueCapacity = 0;
    data->valueCount = 0;
    // A negative count leaves no room at all; the loader rejects it.
    data->valueLimit = (frameCount > 0 && channelCount > 0)
        ? static_cast<long long>(frameCount) * static_cast<long long>(channelCount)
        : 0;
}

void BVHDataSetValue(BVHData* data, int index, double value)
{
    if (!data) {
        return;
    }
    // Counts values beyond the limit or lost to failed allocation too, so the total reflects what
    // was read, not what is stored.
    if (data->valueCount < INT_MAX) {
        ++data->valueCount;
    }
    if (index < 0 || index >= data->valueLimit || data->allocationFailed) {
        return;
    }
    if (index >= data->valueCapacity && !GrowValues(data, static_cast<long long>(index) + 1)) {
        return;
    }
    data->values[index] = value;
}

void BVHDataAdoptValues(BVHData* data, double* values, long long capacity, long long count)
{
    if (!data) {
        // Ownership passes in every case, so without a record the block is freed here.
        std::free(values);
        return;
    }
    std::free(data->values);
    data->values = values;
    data->valueCapacity = values ? capacity : 0;
    data->valueCount = static_cast<int>(std::min<long long>(count, INT_MAX));
    data->valuesScanned = 1;
}

void BVHDataNoteStreamedValues(BVHData* data, long long count)
{
    if (!data) {
        return;
    }
    std::free(data->values);
    data->values = nullptr;
    data->valueCapacity = 0;
    data->valueCount = static_cast<int>(std::min<long long>(count, INT_MAX));
    data->valuesScanned = 1;
    data->valuesStreamed = 1;
}

char* VelkCopyText(const char* begin, const char* end)
{
    // A null or reversed range yields an allocated empty string, leaving null to mean only that
    // memory ran out.
    const size_t length = (begin && end > begin) ? static_cast<size_t>(end - begin) : 0;
    char* text = static_cast<char*>(std::malloc(length + 1));
    if (!text) {
        return nullptr;
    }
    if (length) {
        std::memcpy(text, begin, length);
    }
    text[length] = '\0';
    return text;
}

double VelkParseDouble(const char* begin, const char* end)
{
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone when it does not fit; the C locale's
        // strtod gives the usual infinity or zero instead.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        // strtod_l needs a terminator, which a token's range does not have.
        char buffer[512];
        const size_t length = std::min<size_t>(static_cast<size_t>(end - begin), sizeof(buffer) - 1);
        std::memcpy(buffer, begin, length);
        buffer[length] = '\0';
        value = cLocale ? strtod_l(buffer, nullptr, cLocale) : 0.0;
    }
    return value;
}

int VelkParseIntPrefix(const char* begin, const char* end)
{
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Stopping one past INT_MAX keeps the next multiplication from overflowing, yet leaves
        // room for INT_MIN's magnitude: "9999999999" is held at 2147483648 and ends as 2147483647,
        // or as -2147483648 with a minus sign.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        return static_cast<int>(std::max(-value, static_cast<long long>(INT_MIN)));
    }
    return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}

} // extern "C"
