#pragma once

#include "platform/reader/wire/ReaderFrames.h"

#include <cstdint>

namespace velk::platform::fbx::model_frames {

// The model reader's frames (reader/main.cpp), on the wire every reader shares (platform/reader/wire/ReaderFrames.h).
//
// A request holds the scene bounds the caller builds within (five 64-bit numbers: nodes, joints, depth, corners,
// skin weights), then the file's path; the model comes open, as a descriptor, with it. Its answer is progress
// frames, then either the encoded scene (or where to find it), the reason the file was refused (kError, kTooLarge,
// kUnsupported), or the file outside its view it would need (kOutsideView).
constexpr char kRequest = 'R';
constexpr std::uint64_t kRequestBounds = 5 * 8;
constexpr char kScene = 'S';
// The encoded scene, written at the start of the memory the program shares with the reader (its descriptor
// reader::frames::kReplyMemory); the frame's body is only the scene's length (64 bits). A reader that cannot put it
// there sends a kScene frame instead. The program copies the scene out before it decodes it: the reader could
// still write there.
constexpr char kSceneInMemory = 'M';
// The file names another (an OBJ's material library) outside the files the reader may read: the body is that
// file's path as the reader's Assimp names it. The program may give the file to a reader that may read it too.
constexpr char kOutsideView = 'V';
// The file is a model, but holds what the reader does not read (an archive's entry compressed in a way its zip
// reader cannot inflate): the body says what, in the reader's words.
constexpr char kUnsupported = 'U';
// The largest encoded scene either side accepts, and its words in a refusal.
constexpr std::uint64_t kMaxReply = std::uint64_t(1) << 30;
constexpr const char* kMaxReplyText = "1 GiB";

} // namespace velk::platform::fbx::model_frames
