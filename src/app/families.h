// The composition root: the one place that knows every family of component
// classes. Programs, tests and fuzzers call it before reading or building a
// breadboard; the framework itself knows only its own classes.
#pragma once

namespace velmora {

// Makes every family's classes and descriptions known; later calls do nothing.
void RegisterAllFamilies();

}  // namespace velmora
