#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velk::platform::fbx {

// One typed value of an FBX record, as the file stores it: scalars, strings, raw bytes and typed arrays.
struct WriterValue {
    enum class Kind : char {
        Int32 = 'I',
        Int64 = 'L',
        Double = 'D',
        String = 'S',
        Raw = 'R',
        Int32Array = 'i',
        Int64Array = 'l',
        FloatArray = 'f',
        DoubleArray = 'd',
    };

    static WriterValue Int32(std::int32_t value);
    static WriterValue Int64(std::int64_t value);
    static WriterValue Double(double value);
    // Text as UTF-8. An object name is "Name" + "\x00\x01" + "Class" here; the text form turns it round into
    // "Class::Name".
    static WriterValue String(std::string value);
    static WriterValue Raw(std::string bytes);
    static WriterValue Int32Array(std::vector<std::int32_t> values);
    static WriterValue Int64Array(std::vector<std::int64_t> values);
    static WriterValue FloatArray(std::vector<float> values);
    static WriterValue DoubleArray(std::vector<double> values);

    Kind kind = Kind::Int32;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;
    std::vector<std::int64_t> integers;
    std::vector<double> reals;
};

// A named record with its values and nested records: the tree both file forms share.
struct WriterRecord {
    WriterRecord() = default;
    explicit WriterRecord(std::string recordName, std::vector<WriterValue> recordValues = {})
        : name(std::move(recordName))
        , values(std::move(recordValues))
    {
    }

    // Appends a nested record and returns it; the reference stays valid until the next Add on this record.
    WriterRecord& Add(std::string childName, std::vector<WriterValue> childValues = {});

    std::string name;
    std::vector<WriterValue> values;
    std::vector<WriterRecord> children;
};

// The two file forms of a list of top-level records, for a file version 7400 or 7500. The binary form uses
// 64-bit record offsets from 7500 on; it fails (empty result) only when a record outgrows its offsets.
std::string ToAsciiFbx(const std::vector<WriterRecord>& records, int version);
std::string ToBinaryFbx(const std::vector<WriterRecord>& records, int version);

} // namespace velk::platform::fbx
