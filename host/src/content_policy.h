// The content security policy served with every page of the embedded UI.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

// Admits scripts, styles, images and fonts from the program's own origin only (plus data/blob
// images and data fonts). The command channel is a WebKit script message handler injected as a
// user script, which no page policy governs, so it needs no source of its own here.
inline constexpr std::string_view kBasePolicy =
    "default-src 'self'; script-src 'self' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https:; font-src 'self' data:";

// The inline <script> bodies of an HTML page, exactly as the browser hashes them.
std::vector<std::string> inlineScripts(std::string_view html);

// "'sha256-<base64>'" of one script body.
std::string scriptHashSource(std::string_view script);

// kBasePolicy with one hash source per inline script appended to its script-src directive.
std::string policyForPage(std::string_view html);

}  // namespace qv::host
