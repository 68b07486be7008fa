/*
 * Compares views and turns opened files into the descriptor paths a reader is confined to.
 */
#include "platform/reader/ReaderView.h"

#include "platform/reader/wire/ReaderFrames.h"

#include <algorithm>

namespace velk::platform::reader {

bool ReaderView::operator==(const ReaderView& other) const
{
    // The four-iterator form makes lists of different lengths unequal; entries must not be null.
    return folders == other.folders
        && std::equal(files.begin(), files.end(), other.files.begin(), other.files.end(),
            [](const std::shared_ptr<const OpenedFile>& a, const std::shared_ptr<const OpenedFile>& b) {
                return a->SameFile(*b);
            });
}

ReaderConfinement::View ReaderView::Confinement() const
{
    ReaderConfinement::View view;
    view.folders = folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Position decides the descriptor: files[2] becomes kFirstViewFile + 2, so order matters.
        view.files.push_back("/proc/self/fd/" + std::to_string(frames::kFirstViewFile + static_cast<int>(i)));
    }
    return view;
}

} // namespace velk::platform::reader
