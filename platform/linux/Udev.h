#pragma once
// udev's objects, each handed back to its own unref.
#include <libudev.h>

#include "platform/UniqueHandle.h"

using UdevContext = UniqueHandle<udev, udev_unref>;
using UdevMonitor = UniqueHandle<udev_monitor, udev_monitor_unref>;
using UdevEnumerate = UniqueHandle<udev_enumerate, udev_enumerate_unref>;
using UdevDevice = UniqueHandle<udev_device, udev_device_unref>;
