// Everything the stand-in platform offers, for code written against it.
#pragma once

#include "compat/win_types.h"
#include "compat/codepage.h"
#include "compat/devmode.h"
#include "compat/fileapi.h"
#include "compat/handle_table.h"
#include "compat/kernel.h"
#include "compat/module.h"
#include "compat/monitor.h"
#include "compat/registry.h"
#include "compat/rpc.h"
#include "compat/spooler.h"
#include "compat/sync.h"
#include "compat/timeapi.h"
#include "compat/userinfo.h"
#include "compat/value_tree.h"
#include "compat/version.h"
