/*
 * Checks the content policy built from a page's inline scripts, then the embedded UI served
 * through lookupAsset. The two meet where a served page's stored policy must equal the one
 * computed from its inflated content.
 */
#include "assets.h"

#include <gtest/gtest.h>

#include "content_policy.h"

namespace qv::host {
namespace {

TEST(ContentPolicy, HashesEachInlineScriptIntoScriptSrc) {
  const std::string page =
      "<html><head><script>location.replace('/pos/');</script>"
      "<script type=\"module\" src=\"/assets/x.js\"></script>"
      "<SCRIPT data-x>window.a = 1</SCRIPT></head></html>";
  // The script with a src is not returned, while the upper-case tag with an attribute is, so two
  // of the three bodies remain.
  auto scripts = inlineScripts(page);
  ASSERT_EQ(scripts, (std::vector<std::string>{"location.replace('/pos/');", "window.a = 1"}));
  // echo -n "location.replace('/pos/');" | openssl dgst -sha256 -binary | base64
  EXPECT_EQ(scriptHashSource("location.replace('/pos/');"),
            "'sha256-jvyBtyU+m83uTc9aT/AHLXlsdpc9b2NjANIGemAE5fc='");
  EXPECT_EQ(policyForPage("<p>no scripts</p>"), kBasePolicy);
  std::string policy = policyForPage(page);
  // The hashes stand in page order after the fixed script-src entries; the other directives follow
  // them.
  EXPECT_EQ(policy,
            "default-src 'self'; script-src 'self' 'unsafe-eval' " + scriptHashSource(scripts[0]) +
                " " + scriptHashSource(scripts[1]) +
                "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; "
                "font-src 'self' data:");
}

TEST(EmbeddedUi, ServesPagesByRouteAndNothingForUnknownPaths) {
  for (const char* path : {"/", "/index.html"}) {
    auto entry = lookupAsset(path);
    ASSERT_TRUE(entry) << path;
    EXPECT_EQ(entry->contentType, "text/html; charset=utf-8");
    EXPECT_NE(entry->content.find("<title>Quovane</title>"), std::string::npos);
    // Fails if the embedded table carries a policy computed from different page text, whose hashes
    // would no longer match the scripts.
    EXPECT_EQ(entry->policy, policyForPage(entry->content));
  }
  for (const char* path : {"/pos/", "/pos", "/admin/index.html", "/contact/"}) {
    auto page = lookupAsset(path);
    ASSERT_TRUE(page) << path;
    EXPECT_NE(page->content.find("<div id=\"app\">"), std::string::npos) << path;
  }
  // Both also miss on the index.html fallback, the first as "/missing.js/index.html".
  EXPECT_FALSE(lookupAsset("/missing.js"));
  EXPECT_FALSE(lookupAsset("/pos/missing/"));
  EXPECT_EQ(contentTypeFor("/assets/core.wasm"), "application/wasm");
  EXPECT_EQ(contentTypeFor("/assets/boot.js"), "text/javascript; charset=utf-8");
}

}  // namespace
}  // namespace qv::host
