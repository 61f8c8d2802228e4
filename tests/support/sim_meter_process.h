#pragma once
// The simulated meter started as a child process for a test (placeholder).
