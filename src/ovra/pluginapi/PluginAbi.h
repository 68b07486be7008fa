#pragma once

// The binary interface between the engine and its plug-ins: plain C, so that a
// plug-in needs none of the library's (hidden) C++ symbols. A plug-in is a shared
// object exporting
//
//     extern "C" const OvraPluginInfo* ovra_plugin_info(void);
//
// The engine calls it once after loading, then start (when given) with the host
// table; stop (when given) runs before the file is unloaded. The meaning of
// `api` depends on the plug-in's name; each kind of plug-in documents its table
// in its own header ("FreeImage": image codec, "FreeTypeGL": text).

#ifdef __cplusplus
extern "C" {
#endif

#define OVRA_PLUGIN_ABI_VERSION 1
#define OVRA_PLUGIN_ENTRY "ovra_plugin_info"

// Services of the host that a plug-in may call.
typedef struct OvraPluginHost {
    unsigned abi_version;
    // Writes a line to the engine log; level as engine::Log (4 = error).
    void (*log)(int level, const char* text);
} OvraPluginHost;

typedef struct OvraPluginInfo {
    unsigned abi_version; // OVRA_PLUGIN_ABI_VERSION
    const char* name; // e.g. "FreeImage", "FreeTypeGL"
    // flag: the load flag given to load_plugin. Returns nonzero on success.
    int (*start)(const OvraPluginHost* host, int flag);
    void (*stop)(void);
    const void* api; // kind-specific function table, may be null
} OvraPluginInfo;

typedef const OvraPluginInfo* (*OvraPluginEntry)(void);

#ifdef __cplusplus
}
#endif
