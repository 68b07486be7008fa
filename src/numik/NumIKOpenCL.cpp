#include "numik/NumIKOpenCL.h"

#include "numik/NumIKLog.h"

#include "common/PrintMessage.h"

#include <mutex>

#include <QFile>
#include <QString>

#include <CL/cl.h>
#include <CL/cl_gl.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

// The kernel source is a resource of this static library, which must be registered by
// name before the first read.
static void RegisterKernelResource()
{
    Q_INIT_RESOURCE(Kernels);
}

static void InitKernelResource()
{
    static std::once_flag registered;
    std::call_once(registered, &RegisterKernelResource);
}

namespace velk::numik {

namespace {

const char* const kDefaultKernelPath = ":/Kernels/Kernels.cl";
const char* const kFallbackLine = "Failed to Initialize OpenCL! Falling back to CPU implementation.\n";

std::atomic<NumIKOpenCL*> gInstance { nullptr };
std::mutex gInstanceMutex;
std::string gKernelPath = kDefaultKernelPath;

struct KernelEntry {
    const char* name;
    const char* failure;
};

// Creation order and the message of a failed creation (none for KernelComputeMIs).
const KernelEntry kKernels[] = {
    { "KernelAB", "Error: Failed to create compute kernelAB!\n" },
    { "KernelDAT", "Error: Failed to create compute kernelDAT!\n" },
    { "KernelAT", "Error: Failed to create compute kernelAT!\n" },
    { "KernelDirectCopy", "Error: Failed to create compute kernelDirectCopy!\n" },
    { "KernelPrepareProjDelta", "Error: Failed to create compute kernelPrepareProjDelta!\n" },
    { "KernelAPlusEqualsToB", "Error: Failed to create compute kernelAPlusEqualsToB!\n" },
    { "KernelUpdateOptimizationVector", "Error: Failed to create compute kernelUpdateOptimizationVector!\n" },
    { "KernelComputeMIs", nullptr },
    { "KernelJPPastMmmI", "Error: Failed to create compute kernelJPPastMmmI!\n" },
    { "KernelAddMItoPastMm", "Error: Failed to create compute kernelAddMItoPastMm!\n" },
    { "KernelPastMmTs", "Error: Failed to create compute kernelPastMmTs!\n" },
    { "KernelUpdateJP", "Error: Failed to create compute kernelUpdateJP!\n" },
    { "KernelASingleB", "Error: Failed to create compute kernelASingleB!\n" },
    { "KernelSingleAB", "Error: Failed to create compute kernelSingleAB!\n" },
    { "Kernel2AB", "Error: Failed to create compute kernel2AB!\n" },
    { "KernelEffectiveTask", "Error: Failed to create compute kernelEffectiveTask!\n" },
    { "KernelCopyNextEffectiveTask", "Error: Failed to create compute kernelCopyNextEffectiveTask!\n" },
    { "KernelEffectiveTaskNorm", "Error: Failed to create compute kernelEffectiveTaskNorm!\n" },
    { "KernelCopyMatsModifyW", "Error: Failed to create compute kernelCopyMatsModifyW!\n" },
    { "KernelA24x4", "Error: Failed to create compute kernelAnatomicTo4x4!\n" },
    { "KernelAddJPPastMmJV", "Error: Failed to create compute kernelJPpastMmJV!\n" },
    { "KernelFK", "Error: Failed to create compute kernelFK!\n" },
    { "KernelPFIKLTs2GTs", "Error: Failed to create compute kernelPFIKLTs2GTs!\n" },
    { "KernelUpdatePastMmAndP", "Error: Failed to create compute kernelUpdatePastMmAndP!\n" },
    { "KernelComputeErrs", "Error: Failed to create compute kernelComputeErrs!\n" },
    { "KernelErrsAndNextTask", "Error: Failed to create compute kernelErrsAndNextTask!\n" },
    { "KernelSumErrs", "Error: Failed to create compute kernelSumErrs!\n" },
    { "KernelPastMmJointWeight", "Error: Failed to create compute kernelPastMmJointWeight!\n" },
    { "KernelCopyMats", "Error: Failed to create compute kernelCopyMats!\n" },
    { "KernelCopyModifyW", "Error: Failed to create compute kernelCopyModifyW!\n" },
    { "KernelCopyUVMats", "Error: Failed to create compute kernelCopyUVMats!\n" },
};

const char* const kUncreatedKernels[]
    = { "KernelAddJPPastMm", "KernelModifyUV", "KernelEffectiveTaskAndNorm", "KernelLocalQuatFromSplines" };

bool CpuDevicesAllowed()
{
    const char* value = std::getenv(NumIKOpenCL::kAllowCpuVariable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::string DeviceString(cl_device_id device, cl_device_info what)
{
    std::size_t size = 0;
    if (clGetDeviceInfo(device, what, 0, nullptr, &size) != CL_SUCCESS || size == 0) {
        return std::string();
    }
    std::string text(size, '\0');
    clGetDeviceInfo(device, what, size, &text[0], nullptr);
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

// The OpenGL context of the calling thread, looked up at run time so that the solver
// needs no OpenGL library of its own. Both null when no GLX context is current.
void CurrentGlContext(void*& context, void*& display)
{
    using GetCurrent = void* (*)();
    auto getContext = reinterpret_cast<GetCurrent>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    auto getDisplay = reinterpret_cast<GetCurrent>(dlsym(RTLD_DEFAULT, "glXGetCurrentDisplay"));
    context = getContext != nullptr ? getContext() : nullptr;
    display = getDisplay != nullptr ? getDisplay() : nullptr;
    if (context == nullptr || display == nullptr) {
        context = nullptr;
        display = nullptr;
    }
}

} // namespace

const std::vector<std::string>& NumIKOpenCL::KernelNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const KernelEntry& entry : kKernels) {
            list.emplace_back(entry.name);
        }
        return list;
    }();
    return names;
}

const std::vector<std::string>& NumIKOpenCL::AllKernelNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list = KernelNames();
        for (const char* name : kUncreatedKernels) {
            list.emplace_back(name);
        }
        return list;
    }();
    return names;
}

void NumIKOpenCL::SetKernelSourcePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    gKernelPath = path.empty() ? kDefaultKernelPath : path;
}

std::string NumIKOpenCL::GetKernelSourcePath()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    return gKernelPath;
}

bool NumIKOpenCL::HasInstance()
{
    return gInstance.load() != nullptr;
}

NumIKOpenCL* NumIKOpenCL::GetInstance()
{
    if (NumIKOpenCL* existing = gInstance.load(std::memory_order_acquire)) {
        return existing;
    }
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (NumIKOpenCL* existing = gInstance.load(std::memory_order_acquire)) {
        return existing;
    }
    auto* instance = new NumIKOpenCL();
    common::PrintMessage(3, "Initializing OpenCL inside NumIK\n");
    instance->SetUp();
    if (instance->m_Initialized) {
        instance->AllocateBuffers(Dimensions(), std::vector<const float*>());
        WriteLogLine("OpenCL initialized.", 0);
    } else {
        Report("OpenCL is not initialized.", "Quenvar may be unstable.", 3);
    }
    gInstance.store(instance, std::memory_order_release);
    return instance;
}

void NumIKOpenCL::Release()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    NumIKOpenCL* instance = gInstance.exchange(nullptr);
    if (instance == nullptr) {
        return;
    }
    if (instance->m_Initialized) {
        instance->ReleaseArrays();
        instance->ReleaseSolverBuffers();
        instance->ReleaseKernels();
        common::PrintMessage(3, "Released OpenCL inside NumIK\n");
    }
    delete instance;
}

void NumIKOpenCL::SetUp()
{
    m_Initialized = false;
    InitKernelResource();
    QFile file(QString::fromStdString(gKernelPath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        common::PrintMessage(3, "Cannot find openCL kernels!!! OpenCL Not Initialized.\n");
        return;
    }
    m_KernelSource = file.readAll().toStdString();
    m_Status = CL_SUCCESS;

    if (!SelectDevice(CpuDevicesAllowed())) {
        return;
    }
    m_DeviceName = DeviceString(m_Device, CL_DEVICE_NAME);
    WriteLogLine("Selected OpenCL Device: " + m_DeviceName, 1);
    WriteLogLine("OpenCL Device version: " + DeviceString(m_Device, CL_DEVICE_VERSION), 1);

    cl_int status = CL_SUCCESS;
    m_Queue = clCreateCommandQueue(m_Context, m_Device, 0, &status);
    m_Status = status;
    if (m_Queue == nullptr || status != CL_SUCCESS) {
        common::PrintMessage(3, "Error: Failed to create a command queue! Falling back on CPU implementation.\n");
        common::PrintMessage(3, "%s", kFallbackLine);
        ReleaseKernels();
        return;
    }
    cl_ulong localMemory = 0;
    clGetDeviceInfo(m_Device, CL_DEVICE_LOCAL_MEM_SIZE, sizeof(localMemory), &localMemory, nullptr);
    std::size_t itemSizes[3] = { 0, 0, 0 };
    clGetDeviceInfo(m_Device, CL_DEVICE_MAX_WORK_ITEM_SIZES, sizeof(itemSizes), itemSizes, nullptr);
    WriteLogLine("Maximum Local Memory: " + std::to_string(localMemory), 1);
    WriteLogLine("Maximum Kernel Work Item Size: " + std::to_string(itemSizes[0]) + ", " + std::to_string(itemSizes[1])
            + ", " + std::to_string(itemSizes[2]),
        1);
    m_Initialized = true;

    const char* source = m_KernelSource.c_str();
    const std::size_t length = m_KernelSource.size();
    m_Program = clCreateProgramWithSource(m_Context, 1, &source, &length, &status);
    m_Status = status;
    if (m_Program == nullptr || status != CL_SUCCESS) {
        common::PrintMessage(3, "Error: Failed to create compute program!\n");
        WriteLogLine("The OpenCL program of the IK solver could not be created; OpenCL stays off.", 3);
        m_Initialized = false;
        ReleaseKernels();
        return;
    }
    status = clBuildProgram(m_Program, 0, nullptr, nullptr, nullptr, nullptr);
    m_Status = status;
    if (status != CL_SUCCESS) {
        common::PrintMessage(3, "Error: Failed to build program executable!\n");
        std::size_t logSize = 0;
        clGetProgramBuildInfo(m_Program, m_Device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &logSize);
        if (logSize > 1) {
            std::string log(logSize, '\0');
            clGetProgramBuildInfo(m_Program, m_Device, CL_PROGRAM_BUILD_LOG, logSize, &log[0], nullptr);
            common::PrintMessage(3, "%s\n", log.c_str());
        }
        m_Initialized = false;
        ReleaseKernels();
        return;
    }
    if (!CreateKernels()) {
        m_Initialized = false;
        ReleaseKernels();
    }
}

bool NumIKOpenCL::SelectDevice(bool allowCpu)
{
    cl_uint platformCount = 0;
    cl_int status = clGetPlatformIDs(0, nullptr, &platformCount);
    m_Status = status;
    if (status != CL_SUCCESS) {
        common::PrintMessage(3, "Error: Failed to create clGetPlatformIDs!\n");
        common::PrintMessage(3, "%s", kFallbackLine);
        return false;
    }
    common::PrintMessage(3, "Number of Platforms: %d\n", static_cast<int>(platformCount));
    std::vector<cl_platform_id> platforms(platformCount);
    if (platformCount > 0) {
        status = clGetPlatformIDs(platformCount, platforms.data(), nullptr);
        m_Status = status;
        if (status != CL_SUCCESS) {
            common::PrintMessage(3, "Error: Failed to create clGetPlatformIDs 2!\n");
            common::PrintMessage(3, "%s", kFallbackLine);
            return false;
        }
    }
    const cl_device_type wanted = allowCpu ? (CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_CPU) : CL_DEVICE_TYPE_GPU;
    void* glContext = nullptr;
    void* glDisplay = nullptr;
    CurrentGlContext(glContext, glDisplay);
    for (cl_uint p = 0; p < platformCount; ++p) {
        cl_uint deviceCount = 0;
        status = clGetDeviceIDs(platforms[p], wanted, 0, nullptr, &deviceCount);
        std::vector<cl_device_id> devices(deviceCount);
        if (status == CL_SUCCESS && deviceCount > 0) {
            status = clGetDeviceIDs(platforms[p], wanted, deviceCount, devices.data(), nullptr);
        }
        if (status != CL_SUCCESS || deviceCount == 0) {
            common::PrintMessage(3, "Failed to create a device group for platform: %d!\n", static_cast<int>(p));
            continue;
        }
        for (cl_uint d = 0; d < deviceCount; ++d) {
            cl_device_type type = 0;
            clGetDeviceInfo(devices[d], CL_DEVICE_TYPE, sizeof(type), &type, nullptr);
            std::vector<cl_context_properties> properties;
            // A GPU shares the application's OpenGL context when one is current.
            if ((type & CL_DEVICE_TYPE_GPU) != 0 && glContext != nullptr) {
                properties.insert(properties.end(),
                    { CL_GL_CONTEXT_KHR, reinterpret_cast<cl_context_properties>(glContext), CL_GLX_DISPLAY_KHR,
                        reinterpret_cast<cl_context_properties>(glDisplay) });
            }
            properties.insert(
                properties.end(), { CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(platforms[p]), 0 });
            cl_context context = clCreateContext(properties.data(), 1, &devices[d], nullptr, nullptr, &status);
            if (context == nullptr || status != CL_SUCCESS) {
                WriteLogLine("Failed to create a compute context for platform: " + std::to_string(p)
                        + ",  device: " + std::to_string(d),
                    3);
                continue;
            }
            const std::string version = DeviceString(devices[d], CL_DEVICE_VERSION);
            WriteLogLine(version, 1);
            WriteLogLine("OpenCL 2.1 NEO ", 1);
            if (version == "OpenCL 2.1 NEO ") {
                WriteLogLine("Skipping OpenCL device version " + version, 2);
                clReleaseContext(context);
                continue;
            }
            m_Device = devices[d];
            m_Context = context;
            return true;
        }
    }
    common::PrintMessage(3, "Cannot Find a OpenCL GPU device on any platform. Falling back on CPU implementation.\n");
    return false;
}

bool NumIKOpenCL::CreateKernels()
{
    for (const KernelEntry& entry : kKernels) {
        cl_int status = CL_SUCCESS;
        cl_kernel kernel = clCreateKernel(m_Program, entry.name, &status);
        m_Status = status;
        if (kernel == nullptr || status != CL_SUCCESS) {
            if (entry.failure != nullptr) {
                common::PrintMessage(3, "%s", entry.failure);
            }
            WriteLogLine(std::string("The OpenCL kernel ") + entry.name + " could not be created (" + ErrorName(status)
                    + "); OpenCL stays off.",
                3);
            return false;
        }
        m_Kernels.push_back(kernel);
    }
    return true;
}

std::vector<std::string> NumIKOpenCL::GetProgramKernelNames() const
{
    std::vector<std::string> names;
    if (m_Program == nullptr) {
        return names;
    }
    std::size_t size = 0;
    if (clGetProgramInfo(m_Program, CL_PROGRAM_KERNEL_NAMES, 0, nullptr, &size) != CL_SUCCESS || size == 0) {
        return names;
    }
    std::string text(size, '\0');
    clGetProgramInfo(m_Program, CL_PROGRAM_KERNEL_NAMES, size, &text[0], nullptr);
    std::string name;
    for (char c : text) {
        if (c == ';' || c == '\0') {
            if (!name.empty()) {
                names.push_back(name);
            }
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

std::size_t NumIKOpenCL::GetMappedBufferCount() const
{
    std::size_t count = 0;
    for (void* pointer : m_Mapped) {
        count += pointer != nullptr ? 1 : 0;
    }
    return count;
}

namespace {

// Factors of a buffer's element count.
enum Factor : int {
    kOne,
    kFrames,
    kJoints,
    kPerJoint,
    kEffectors,
    kRows0,
    kCols0,
    kRows1,
    kCols1,
    kRows2,
    kCols2,
    kRows3,
    kCols3,
    kThree,
    kNine,
    kSixteen,
    kExtra,
};

struct BufferSpec {
    Factor factors[5];
    bool mapped;
};

// Work buffers: matrices per frame and per damping candidate, decompositions,
// projectors, joint states, transforms, tasks, errors and candidate tables. The ones
// marked mapped are staging areas for uploads and read-backs.
const BufferSpec kWorkBuffers[] = {
    { { kRows0, kCols0, kFrames, kOne, kOne }, true },
    { { kRows1, kCols1, kFrames, kOne, kOne }, true },
    { { kRows2, kCols2, kFrames, kOne, kOne }, false },
    { { kRows3, kCols3, kFrames, kOne, kOne }, true },
    { { kRows0, kCols0, kFrames, kOne, kOne }, true },
    { { kCols0, kCols0, kFrames, kOne, kOne }, true },
    { { kCols0, kCols0, kFrames, kOne, kOne }, true },
    { { kCols0, kCols0, kFrames, kOne, kOne }, true },
    { { kCols0, kCols0, kFrames, kOne, kOne }, false },
    { { kCols0, kRows0, kFrames, kOne, kOne }, true },
    { { kJoints, kPerJoint, kFrames, kOne, kOne }, true },
    { { kJoints, kPerJoint, kFrames, kOne, kOne }, true },
    { { kSixteen, kJoints, kFrames, kOne, kOne }, true },
    { { kSixteen, kJoints, kFrames, kOne, kOne }, true },
    { { kRows3, kFrames, kOne, kOne, kOne }, true },
    { { kFrames, kOne, kOne, kOne, kOne }, true },
    { { kFrames, kOne, kOne, kOne, kOne }, true },
    { { kFrames, kOne, kOne, kOne, kOne }, false },
    { { kThree, kEffectors, kFrames, kOne, kOne }, true },
    { { kNine, kEffectors, kFrames, kOne, kOne }, true },
    { { kJoints, kPerJoint, kFrames, kOne, kOne }, false },
    { { kJoints, kPerJoint, kFrames, kOne, kOne }, true },
    { { kRows0, kRows0, kFrames, kOne, kOne }, false },
    { { kCols0, kFrames, kOne, kOne, kOne }, false },
    { { kExtra, kFrames, kOne, kOne, kOne }, true },
    { { kEffectors, kFrames, kOne, kOne, kOne }, true },
    { { kJoints, kFrames, kOne, kOne, kOne }, false },
};

// The solver's description of the skeleton and its initial data, uploaded from the host.
const BufferSpec kSolverBuffers[] = {
    { { kJoints, kOne, kOne, kOne, kOne }, false },
    { { kJoints, kOne, kOne, kOne, kOne }, false },
    { { kJoints, kOne, kOne, kOne, kOne }, false },
    { { kJoints, kPerJoint, kOne, kOne, kOne }, false },
    { { kNine, kJoints, kOne, kOne, kOne }, false },
    { { kSixteen, kJoints, kOne, kOne, kOne }, false },
    { { kSixteen, kJoints, kFrames, kOne, kOne }, false },
    { { kJoints, kPerJoint, kFrames, kOne, kOne }, false },
    { { kJoints, kPerJoint, kOne, kOne, kOne }, false },
    { { kEffectors, kOne, kOne, kOne, kOne }, false },
    { { kEffectors, kOne, kOne, kOne, kOne }, false },
    { { kThree, kEffectors, kOne, kOne, kOne }, false },
    { { kThree, kEffectors, kFrames, kOne, kOne }, false },
    { { kNine, kEffectors, kFrames, kOne, kOne }, false },
    { { kEffectors, kJoints, kOne, kOne, kOne }, false },
    { { kRows0, kCols0, kOne, kOne, kOne }, false },
    { { kRows3, kCols3, kOne, kOne, kOne }, false },
};

static_assert(sizeof(kWorkBuffers) / sizeof(kWorkBuffers[0]) + sizeof(kSolverBuffers) / sizeof(kSolverBuffers[0]) == 44,
    "the back end allocates 44 device buffers");

std::size_t Elements(const BufferSpec& spec, const NumIKOpenCL::Dimensions& d)
{
    std::size_t count = 1;
    for (Factor factor : spec.factors) {
        int value = 1;
        switch (factor) {
        case kOne:
            value = 1;
            break;
        case kFrames:
            value = d.frameCount;
            break;
        case kJoints:
            value = d.jointCount;
            break;
        case kPerJoint:
            value = d.perJoint;
            break;
        case kEffectors:
            value = d.effectorCount;
            break;
        case kRows0:
            value = d.rows[0];
            break;
        case kCols0:
            value = d.cols[0];
            break;
        case kRows1:
            value = d.rows[1];
            break;
        case kCols1:
            value = d.cols[1];
            break;
        case kRows2:
            value = d.rows[2];
            break;
        case kCols2:
            value = d.cols[2];
            break;
        case kRows3:
            value = d.rows[3];
            break;
        case kCols3:
            value = d.cols[3];
            break;
        case kThree:
            value = 3;
            break;
        case kNine:
            value = 9;
            break;
        case kSixteen:
            value = 16;
            break;
        case kExtra:
            value = d.extraCount;
            break;
        }
        count *= static_cast<std::size_t>(value > 0 ? value : 0);
    }
    // OpenCL has no empty buffers: an unused table keeps one element.
    return count > 0 ? count : 1;
}

} // namespace

void NumIKOpenCL::AllocateBuffers(const Dimensions& dimensions, const std::vector<const float*>& hostArrays)
{
    m_Dimensions = dimensions;
    if (m_Dimensions.transposed) {
        for (int i = 0; i < 3; ++i) {
            std::swap(m_Dimensions.rows[i], m_Dimensions.cols[i]);
        }
    }
    m_FrameCount = dimensions.frameCount;
    if (m_Context == nullptr || m_Queue == nullptr) {
        return;
    }
    ReleaseArrays();
    ReleaseSolverBuffers();
    m_AllocatedBytes = 0;
    for (const BufferSpec& spec : kWorkBuffers) {
        const std::size_t bytes = Elements(spec, m_Dimensions) * sizeof(float);
        const cl_mem_flags flags = spec.mapped ? (CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR) : CL_MEM_READ_WRITE;
        cl_int status = CL_SUCCESS;
        cl_mem buffer = clCreateBuffer(m_Context, flags, bytes, nullptr, &status);
        m_Status = status;
        LogError(status);
        m_Buffers.push_back(buffer);
        void* mapped = nullptr;
        if (buffer != nullptr) {
            m_AllocatedBytes += bytes;
            if (spec.mapped) {
                mapped = clEnqueueMapBuffer(m_Queue, buffer, m_Blocking ? CL_TRUE : CL_FALSE,
                    CL_MAP_READ | CL_MAP_WRITE, 0, bytes, 0, nullptr, nullptr, &status);
                LogError(status);
            }
        }
        m_Mapped.push_back(mapped);
    }
    for (std::size_t i = 0; i < sizeof(kSolverBuffers) / sizeof(kSolverBuffers[0]); ++i) {
        const std::size_t bytes = Elements(kSolverBuffers[i], m_Dimensions) * sizeof(float);
        cl_int status = CL_SUCCESS;
        cl_mem buffer = clCreateBuffer(m_Context, CL_MEM_READ_ONLY, bytes, nullptr, &status);
        LogError(status);
        m_SolverBuffers.push_back(buffer);
        if (buffer != nullptr) {
            m_AllocatedBytes += bytes;
        }
        const float* host = i < hostArrays.size() ? hostArrays[i] : nullptr;
        // The first allocation, at start-up, has no skeleton to describe yet: the solver uploads its data before
        // any kernel reads these buffers, so nothing is written and nothing is wrong. A buffer that could not be
        // made was reported above.
        if (host == nullptr || buffer == nullptr) {
            continue;
        }
        status = clEnqueueWriteBuffer(
            m_Queue, buffer, m_Blocking ? CL_TRUE : CL_FALSE, 0, bytes, host, 0, nullptr, nullptr);
        m_Status = status;
        LogError(status);
    }
    clFinish(m_Queue);
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "Allocated memory on GPU by OpenCL: " << static_cast<double>(m_AllocatedBytes) / 1048576.0;
    WriteLogLine(text.str(), 1);
}

void NumIKOpenCL::ReleaseArrays()
{
    if (!m_Buffers.empty()) {
        common::PrintMessage(3, "Releasing All OpenCL arrays\n");
    }
    for (std::size_t i = 0; i < m_Buffers.size(); ++i) {
        if (i < m_Mapped.size() && m_Mapped[i] != nullptr && m_Queue != nullptr) {
            const cl_int status = clEnqueueUnmapMemObject(m_Queue, m_Buffers[i], m_Mapped[i], 0, nullptr, nullptr);
            if (status != CL_SUCCESS) {
                common::PrintMessage(3, "Failed to EnqueueUnmapMemObject, error: %d.\n", status);
            }
        }
    }
    if (m_Queue != nullptr) {
        clFinish(m_Queue);
    }
    for (cl_mem buffer : m_Buffers) {
        if (buffer != nullptr) {
            clReleaseMemObject(buffer);
        }
    }
    m_Buffers.clear();
    m_Mapped.clear();
}

void NumIKOpenCL::ReleaseSolverBuffers()
{
    for (cl_mem buffer : m_SolverBuffers) {
        if (buffer != nullptr) {
            clReleaseMemObject(buffer);
        }
    }
    m_SolverBuffers.clear();
}

void NumIKOpenCL::ReleaseKernels()
{
    for (cl_kernel kernel : m_Kernels) {
        clReleaseKernel(kernel);
    }
    m_Kernels.clear();
    if (m_Program != nullptr) {
        clReleaseProgram(m_Program);
        m_Program = nullptr;
    }
    if (m_Queue != nullptr) {
        clReleaseCommandQueue(m_Queue);
        m_Queue = nullptr;
    }
    if (m_Context != nullptr) {
        clReleaseContext(m_Context);
        m_Context = nullptr;
    }
}

std::string NumIKOpenCL::ErrorName(int status)
{
    static const char* const kFirst[] = { "CL_DEVICE_NOT_FOUND", "CL_DEVICE_NOT_AVAILABLE", "CL_COMPILER_NOT_AVAILABLE",
        "CL_MEM_OBJECT_ALLOCATION_FAILURE", "CL_OUT_OF_RESOURCES", "CL_OUT_OF_HOST_MEMORY",
        "CL_PROFILING_INFO_NOT_AVAILABLE", "CL_MEM_COPY_OVERLAP", "CL_IMAGE_FORMAT_MISMATCH",
        "CL_IMAGE_FORMAT_NOT_SUPPORTED", "CL_BUILD_PROGRAM_FAILURE", "CL_MAP_FAILURE",
        "CL_MISALIGNED_SUB_BUFFER_OFFSET", "CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST", "CL_COMPILE_PROGRAM_FAILURE",
        "CL_LINKER_NOT_AVAILABLE", "CL_LINK_PROGRAM_FAILURE", "CL_DEVICE_PARTITION_FAILED",
        "CL_KERNEL_ARG_INFO_NOT_AVAILABLE" };
    static const char* const kSecond[] = { "CL_INVALID_VALUE", "CL_INVALID_DEVICE_TYPE", "CL_INVALID_PLATFORM",
        "CL_INVALID_DEVICE", "CL_INVALID_CONTEXT", "CL_INVALID_QUEUE_PROPERTIES", "CL_INVALID_COMMAND_QUEUE",
        "CL_INVALID_HOST_PTR", "CL_INVALID_MEM_OBJECT", "CL_INVALID_IMAGE_FORMAT_DESCRIPTOR", "CL_INVALID_IMAGE_SIZE",
        "CL_INVALID_SAMPLER", "CL_INVALID_BINARY", "CL_INVALID_BUILD_OPTIONS", "CL_INVALID_PROGRAM",
        "CL_INVALID_PROGRAM_EXECUTABLE", "CL_INVALID_KERNEL_NAME", "CL_INVALID_KERNEL_DEFINITION", "CL_INVALID_KERNEL",
        "CL_INVALID_ARG_INDEX", "CL_INVALID_ARG_VALUE", "CL_INVALID_ARG_SIZE", "CL_INVALID_KERNEL_ARGS",
        "CL_INVALID_WORK_DIMENSION", "CL_INVALID_WORK_GROUP_SIZE", "CL_INVALID_WORK_ITEM_SIZE",
        "CL_INVALID_GLOBAL_OFFSET", "CL_INVALID_EVENT_WAIT_LIST", "CL_INVALID_EVENT", "CL_INVALID_OPERATION",
        "CL_INVALID_GL_OBJECT", "CL_INVALID_BUFFER_SIZE", "CL_INVALID_MIP_LEVEL", "CL_INVALID_GLOBAL_WORK_SIZE",
        "CL_INVALID_PROPERTY", "CL_INVALID_IMAGE_DESCRIPTOR", "CL_INVALID_COMPILER_OPTIONS",
        "CL_INVALID_LINKER_OPTIONS", "CL_INVALID_DEVICE_PARTITION_COUNT" };
    static_assert(sizeof(kFirst) / sizeof(kFirst[0]) == 19, "codes -1 to -19");
    static_assert(sizeof(kSecond) / sizeof(kSecond[0]) == 39, "codes -30 to -68");
    if (status <= -1 && status >= -19) {
        return kFirst[-status - 1];
    }
    if (status <= -30 && status >= -68) {
        return kSecond[-status - 30];
    }
    return std::string();
}

void NumIKOpenCL::LogError(int status)
{
    if (status == CL_SUCCESS) {
        return;
    }
    WriteLogLine(ErrorName(status), 3);
}

} // namespace velk::numik
