#pragma once

// The library is built with hidden visibility; only what carries OVRA_API is
// exported from libovra.so.
#define OVRA_API __attribute__((visibility("default")))
