/*
 * Prepares the process-wide scene graph, renderer pointer and command state so that each test
 * starts from the same point. SetUp initialises the command layer only if that has not been done,
 * resets the graph and command state under the scene mutex, then installs the renderer and begins
 * recording. TearDown undoes this in reverse. The fatal handler is a plain function, so its
 * messages live in globals with a mutex of their own.
 */
#include "support/CommandHarness.h"

#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/CommandState.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/FatalCheck.h"
#include "scene/NodeType.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/ImportedCharacter.h"
#include "support/TestEnvironment.h"

#include <QString>

namespace velk::test {

namespace {

std::mutex gFatalMutex;
std::vector<std::string> gFatalMessages;

void RecordFatal(const char* file, int line, const char* message)
{
    std::lock_guard<std::mutex> lock(gFatalMutex);
    gFatalMessages.push_back(std::string(message) + " (" + file + ":" + std::to_string(line) + ")");
}

} // namespace

FatalCapture::FatalCapture()
{
    {
        // Clearing comes before the handler is installed, so no message of this capture is lost.
        std::lock_guard<std::mutex> lock(gFatalMutex);
        gFatalMessages.clear();
    }
    common::SetFatalHandler(&RecordFatal);
}

FatalCapture::~FatalCapture()
{
    common::SetFatalHandler(nullptr);
}

// Static, and the list is cleared only by the next capture, so messages stay readable after the
// object is gone.
std::vector<std::string> FatalCapture::Messages()
{
    std::lock_guard<std::mutex> lock(gFatalMutex);
    return gFatalMessages;
}

void CommandHarness::SetUp()
{
    if (!command::Command::IsInitialized()) {
        // The log folder is set before the one-time initialisation.
        command::gLogger.SetLogFolder(QString::fromStdString(MakeTempDir("commandlog")));
        command::Command::InitializeOnce();
    }
    m_Graph = scenegraph::SceneGraph::GetInstance();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->Reset();
        m_Graph->InitAnimLayers();
        m_Graph->ResetUndoBaseline();
        // A fresh process's command layer: the sketch as the view's first synchronisation leaves it, no
        // clipboard, gesture, counter or flag of an earlier test.
        command::CommandState::Reset(command::CommandState::Scope::Process);
        // A new scene, which has no file to differ from.
        m_Graph->SetModified(false);
    }
    m_Renderer = std::make_unique<HarnessRenderer>();
    command::CommandImpl::SetRenderer(m_Renderer.get());
    // Created last, so signals emitted during the reset above are not recorded.
    m_Bus = std::make_unique<BusRecorder>();
}

void CommandHarness::TearDown()
{
    m_Bus.reset();
    // The command layer holds a raw pointer, so it is cleared before the renderer is destroyed.
    command::CommandImpl::SetRenderer(nullptr);
    m_Renderer.reset();
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    m_Graph->Clear();
    m_Graph->ResetUndoBaseline();
}

std::string CommandHarness::ImportCharacter(const std::string& prefix)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SGBaseNode* root = ImportSmallCharacter(*m_Graph, prefix);
    AddDefaultPose(*m_Graph);
    // The import becomes the starting point: it sets the undo baseline and does not count as a
    // modification.
    m_Graph->ResetUndoBaseline();
    m_Graph->SetModified(false);
    return root != nullptr ? root->GetUuid() : std::string();
}

double CommandHarness::TimeValue(const char* attributeName) const
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    // Stays 0.0 if the graph writes no value.
    double value = 0.0;
    m_Graph->GetAttributeValue(command::SceneImpl::GetDefaultTime(), attributeName, value);
    return value;
}

void CommandHarness::SetTimeValue(const char* attributeName, double value)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    m_Graph->SetAttributeValue(command::SceneImpl::GetDefaultTime(), attributeName, value);
}

void CharacterSceneHarness::SetUp()
{
    // Must run first, as the imports use m_Graph and the last line uses m_Bus.
    CommandHarness::SetUp();
    m_FirstRoot = ImportCharacter();
    m_SecondRoot = ImportCharacter("B_");
    // Drops what the two imports recorded, so a test sees only its own events.
    m_Bus->Clear();
}

} // namespace velk::test
