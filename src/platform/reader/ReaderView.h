#pragma once

#include "platform/reader/OpenedFile.h"
#include "platform/reader/confinement/ReaderConfinement.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::platform::reader {

// What a reader the program starts may read: folders by their path, with everything beneath them, and single files
// outside them that the program opened and judged, granted as the very files it opened (each reaches the reader as
// a descriptor, reader::frames::kFirstViewFile on, and its view names that descriptor), whatever their paths name by
// the time the reader takes its view.
struct ReaderView {
    std::vector<std::string> folders;
    std::vector<std::shared_ptr<const OpenedFile>> files;

    // The same folders and the same files, in the same order.
    bool operator==(const ReaderView& other) const;
    bool operator!=(const ReaderView& other) const { return !(*this == other); }
    // The view as the reader takes it on: its folders, and each file by the descriptor it gets.
    ReaderConfinement::View Confinement() const;
};

} // namespace velk::platform::reader
