// The DOS services of the platform layer, all in one include.
#pragma once

#include "platform/dos/clock.h"
#include "platform/dos/directory.h"
#include "platform/dos/file.h"
#include "platform/dos/heap.h"
#include "platform/dos/process.h"
#include "platform/dos/safe_rewrite.h"
#include "platform/dos/tape_name.h"
