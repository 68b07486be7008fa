#pragma once

#include <string>
#include <vector>

// Opaque OpenCL handles, so that callers need no OpenCL header.
typedef struct _cl_device_id* cl_device_id;
typedef struct _cl_context* cl_context;
typedef struct _cl_command_queue* cl_command_queue;
typedef struct _cl_program* cl_program;
typedef struct _cl_kernel* cl_kernel;
typedef struct _cl_mem* cl_mem;

namespace velk::numik {

// The solver's OpenCL back end: one process-wide object that finds a device, creates a
// context (shared with the current OpenGL context on a GPU), builds the kernel program
// shipped as the resource ":/Kernels/Kernels.cl", creates its kernels and allocates the
// device buffers. The rest of the system only asks whether it is initialised.
//
// A GPU is required by default. Setting the environment variable
// QUENVAR_OPENCL_ALLOW_CPU=1 also accepts a CPU device (without OpenGL sharing), so the
// initialised paths run on machines without a GPU runtime.
class NumIKOpenCL {
public:
    // The environment variable that lets a CPU OpenCL device serve.
    static constexpr const char* kAllowCpuVariable = "QUENVAR_OPENCL_ALLOW_CPU";
    // Kernels created by name, in creation order.
    static const std::vector<std::string>& KernelNames();
    // Every kernel the program defines, created or not.
    static const std::vector<std::string>& AllKernelNames();

    // Creates and sets up the object on first use; safe to call from several threads.
    static NumIKOpenCL* GetInstance();
    // Releases every OpenCL object and deletes the instance.
    static void Release();
    // Whether an instance exists, without creating one.
    static bool HasInstance();
    // Where the next set-up reads its kernel source (the resource by default); an empty
    // path restores the default.
    static void SetKernelSourcePath(const std::string& path);
    static std::string GetKernelSourcePath();

    bool IsInitialized() const { return m_Initialized; }
    int GetStatus() const { return m_Status; }
    int GetFrameCount() const { return m_FrameCount; }
    std::size_t GetBufferCount() const { return m_Buffers.size(); }
    std::size_t GetMappedBufferCount() const;
    std::size_t GetAllocatedBytes() const { return m_AllocatedBytes; }
    std::string GetDeviceName() const { return m_DeviceName; }
    std::size_t GetCreatedKernelCount() const { return m_Kernels.size(); }
    // Names of the kernels the built program defines (empty without a program).
    std::vector<std::string> GetProgramKernelNames() const;

    // Sizes and creates the device buffers. `hostArrays` holds up to 17 arrays of the
    // solver's description (null entries are not uploaded); the first allocation has none.
    struct Dimensions {
        int frameCount = 1;
        int rows[4] = { 10, 10, 10, 10 };
        int cols[4] = { 10, 10, 10, 1 };
        int perJoint = 1;
        int jointCount = 10;
        bool transposed = true;
        int effectorCount = 0;
        int extraCount = 0;
    };
    void AllocateBuffers(const Dimensions& dimensions, const std::vector<const float*>& hostArrays);

    // Writes the symbolic name of a failing OpenCL status to the log (level 3).
    static void LogError(int status);
    static std::string ErrorName(int status);

private:
    NumIKOpenCL() = default;
    ~NumIKOpenCL() = default;
    void SetUp();
    bool SelectDevice(bool allowCpu);
    bool CreateKernels();
    void ReleaseArrays();
    void ReleaseSolverBuffers();
    void ReleaseKernels();

    int m_FrameCount = 1;
    bool m_Initialized = false;
    Dimensions m_Dimensions;
    int m_Status = 0;
    int m_Blocking = 0;
    cl_device_id m_Device = nullptr;
    cl_context m_Context = nullptr;
    cl_command_queue m_Queue = nullptr;
    cl_program m_Program = nullptr;
    std::vector<cl_kernel> m_Kernels;
    std::vector<cl_mem> m_Buffers;
    std::vector<void*> m_Mapped;
    std::vector<cl_mem> m_SolverBuffers;
    std::size_t m_AllocatedBytes = 0;
    std::string m_DeviceName;
    std::string m_KernelSource;
};

} // namespace velk::numik
