// The browser's own style sheet: how elements show when a page says nothing else.
#pragma once

namespace platform::components {

inline constexpr const char* kMasterStyle = R"css(
html { display: block; }
head, title, script, style, meta, link, noscript, template { display: none; }
body { display: block; margin: 8px; font-family: Tahoma; font-size: 13px; color: black; background-color: white;
       line-height: normal; }
div, p, section, article, header, footer, nav, main, address, form, fieldset, center { display: block; }
p { margin-top: 1em; margin-bottom: 1em; }
h1 { display: block; font-size: 2em; font-weight: bold; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { display: block; font-size: 1.5em; font-weight: bold; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { display: block; font-size: 1.17em; font-weight: bold; margin-top: 1em; margin-bottom: 1em; }
h4 { display: block; font-weight: bold; margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { display: block; font-size: 0.83em; font-weight: bold; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { display: block; font-size: 0.67em; font-weight: bold; margin-top: 2.33em; margin-bottom: 2.33em; }
center { text-align: center; }
blockquote { display: block; margin: 1em 40px; }
pre { display: block; white-space: pre; margin: 1em 0; }
hr { display: block; height: 0; border-top: 1px solid gray; border-bottom: 1px solid silver; margin: 0.5em 0; }
ul, ol, dl { display: block; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
dt { display: block; }
dd { display: block; margin-left: 40px; }
table { display: table; border-spacing: 2px; border-collapse: separate; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
b, strong { font-weight: bold; }
i, em, cite, var, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
br { display: block; }
)css";

} // namespace platform::components
