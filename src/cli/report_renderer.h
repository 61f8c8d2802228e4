#pragma once
// The report's PDF from its page: flowtool-report-pdf, a program of its own
// beside flowtool-cli, so that flowtool-cli never loads Qt GUI and its other
// commands start as quickly as before. It is found by a fixed path relative
// to the running flowtool-cli (never through PATH, the environment or an
// argument), gets the page on its standard input and gives the PDF on its
// standard output.

#include <string>

#include "result.h"

// The renderer's absolute path, derived from /proc/self/exe.
Result<std::string> report_renderer_path();

// The page (HTML, UTF-8) as a PDF, by the renderer at `renderer`.
Result<std::string> render_report_pdf(const std::string& renderer, const std::string& html);
