/*
 * Checks the HTML reader by comparing text. ParseHtml turns markup into a document, DescribeHtml
 * writes that document in a compact notation, and a table pairs markup with the notation expected.
 * Further tests cover the title, very deep nesting, and DecodeHtmlBytes, which picks a character
 * encoding for raw file bytes.
 */
#include "platform/vcl/HtmlDocument.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora::web;

std::string Describe(std::u16string_view html) { return DescribeHtml(ParseHtml(html)); }

// Name appears only in the trace of a failing case.
struct TCase {
    const char* Name;
    const char16_t* Html;
    const char* Shown;
};

// What a page shows, block by block (see DescribeHtml for the notation: "#N" headings, indents of
// two spaces, a blank line where a paragraph-like gap lies, "\n" for a forced break).
const TCase Cases[] = {
    {"headings and paragraphs", u"<h1>Title</h1><p>First  para\n graph.</p><p>Second</p>",
     "#1 *Title*\n\nFirst para graph.\n\nSecond"},
    {"breaks keep empty lines", u"<p>a<br>b<br><br>c<br></p>", "a\\nb\\n\\nc\\n"},
    {"styles nest and end", u"<p>x <b>bold <i>both</i></b> <u>under</u> <code>mono</code> y</p>",
     "x *bold **/both/* _under_ `mono` y"},
    {"a link is styled, not followed", u"<p>see <a href=\"http://x.test/\">there</a> and <a name=n>anchor</a></p>",
     "see [there] and anchor"},
    {"unordered list with nesting",
     u"<ul><li>one<li>two<ul><li>inner</li></ul></li><li>three</ul><p>after</p>",
     "  \u2022 one\n  \u2022 two\n    \u25E6 inner\n  \u2022 three\n\nafter"},
    {"ordered list honours start and value", u"<ol start=\"3\"><li>c</li><li value=\"7\">g</li><li>h</li></ol>",
     "  3. c\n  7. g\n  8. h"},
    {"table rows keep their cells",
     u"<table><tr><th>Part</th><th>Qty</th></tr><tr><td>R1<td>2</tr>\n<tr><td>C3</td><td>10</td></tr></table>",
     "*Part* | *Qty*\nR1 | 2\nC3 | 10"},
    {"a table inside a cell reads as lines",
     u"<table><tr><td>outer<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table></td><td>x</td></tr></table>",
     "outer\\na b\\nc | x"},
    {"pre keeps spaces and lines", u"<pre>\n  a  b\n\tc\n</pre>", "`  a  b`\\n`    c`\\n"},
    {"entities decoded",
     u"<p>&lt;b&gt; &amp;amp; &copy; &#233;&#xE9; &euro;&nbsp;5 &#128; &unknown; &amp &#0;</p>",
     "<b> &amp; \u00A9 \u00E9\u00E9 \u20AC\u00A05 \u20AC &unknown; & \uFFFD"},
    {"scripts, styles and their like show nothing",
     u"<head><title>T</title><style>p{x:1}</style><script>document.write('<p>no</p>')</script></head>"
     u"<body><p>yes<script type=x>if (a<b) {}</script></p><iframe src=f.html>frame</iframe><noscript>ns</noscript></body>",
     "yes\n\nns"},
    {"images, objects and forms show nothing",
     u"<p>a<img src=\"x.png\" alt=\"pic\">b</p><form><input value=\"v\"><select><option>o</option></select>"
     u"<button>press</button><textarea>t</textarea>label</form><object data=x>fallback</object>",
     "ab\n\nlabel"},
    {"a rule between blocks", u"<p>a</p><hr><p>b</p>", "a\n\n----\n\nb"},
    {"quotes and definitions indent", u"<blockquote>q</blockquote><dl><dt>term<dd>meaning</dl>",
     "  q\n\nterm\n  meaning"},
    {"comments, doctype and a stray less-than", u"<!DOCTYPE html><!-- <p>hidden</p> --><p>1 < 2 </ p> x</p>",
     "1 < 2 x"},
    {"unclosed and stray end tags", u"<p><b>open</i> still</p><p>next</b> plain</p>", "*open still*\n\n*next* plain"},
    {"a quoted '>' stays inside its tag", u"<p><a href = \"a>b\">l</a></p>", "[l]"},
    {"an unfinished tag at the end", u"<p>text<b class=\"x", "text"},
    {"an unterminated script hides the rest", u"<p>a</p><script>b", "a"},
    {"a head left open ends where the page starts", u"<head><title>t</title><meta charset=x><body><p>shown</p>",
     "shown"},
    {"frames are not shown, what stands in for them is",
     u"<frameset cols=\"50%,50%\"><frame src=\"a.html\">no</frameset><noframes><p>No frames</p></noframes>",
     "No frames"},
};

TEST(HtmlDocument, ShowsWhatEachKindOfMarkupMeans) {
    // Some cases fix rules that are easy to break. List numbers carry on from the last value
    // given: start 3, then value 7, then 8. Bold left open in one paragraph goes on into the next
    // until its end tag comes. A stray end tag that matches nothing open is ignored.
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        // Entities are decoded once, so "&amp;amp;" shows as "&amp;". Unknown ones stay as
        // written, number 128 is read as windows-1252 and gives the euro sign, and number 0
        // becomes U+FFFD.
        EXPECT_EQ(c.Shown, Describe(c.Html));
    }
}

TEST(HtmlDocument, KeepsTheTitleApartFromThePage) {
    const THtmlDocument doc = ParseHtml(u"<title> Data\n sheet &amp; notes </title><p>body</p>");
    // Runs of white space, line breaks included, shrink to one space, the ends are trimmed and
    // entities are decoded.
    EXPECT_EQ(u"Data sheet & notes", doc.Title);
    EXPECT_EQ("body", DescribeHtml(doc));
}

TEST(HtmlDocument, ReadsAHundredThousandNestedTagsOfEachKind) {
    // None of these tags is ever closed, so each adds real depth. Code that called itself once per
    // level could run out of stack here.
    const char16_t* const openers[] = {u"<div>", u"<b>", u"<ul><li>", u"<table><tr><td>", u"<blockquote>",
                                       u"<select>", u"<span>"};
    for (const char16_t* open : openers) {
        SCOPED_TRACE(std::string(open, open + std::char_traits<char16_t>::length(open)));
        std::u16string html;
        for (int i = 0; i < 100000; ++i) html += open;
        html += u"deep";
        // The document is a temporary, so its destruction at this depth is tested too.
        const std::string shown = DescribeHtml(ParseHtml(html));
        // The contents of a select are never shown, however deep the text lies.
        if (std::u16string_view(open) == u"<select>") {
            EXPECT_EQ("", shown);
        } else {
            EXPECT_NE(std::string::npos, shown.find("deep"));
        }
    }
}

TEST(HtmlDocument, DecodesTheFileBytesByMarkOrContent) {
    struct Bytes {
        std::string In;
        std::u16string Out;
    };
    // A byte order mark decides first; without one the text is UTF-8 if it is valid throughout,
    // otherwise windows-1252. The UTF-16 cases give their length, 6, because a plain literal would
    // end at its zero byte. The literals are split before "a", which would otherwise be read as
    // another hex digit of the escape.
    const Bytes cases[] = {
        {"caf\xC3\xA9", u"caf\u00E9"},                      // valid UTF-8
        {"caf\xE9 \x80", u"caf\u00E9 \u20AC"},              // not UTF-8: windows-1252
        {"\xEF\xBB\xBF" "a\xC3\xA9", u"a\u00E9"},           // UTF-8 mark
        {std::string("\xFF\xFE" "a\0\xAC\x20", 6), u"a\u20AC"},  // UTF-16 little-endian mark
        {std::string("\xFE\xFF\0a\x20\xAC", 6), u"a\u20AC"},     // big-endian
        {"\xE2\x82", u"\u00E2\u201A"},                      // a cut-off sequence is not UTF-8
    };
    for (const Bytes& c : cases) EXPECT_EQ(c.Out, DecodeHtmlBytes(c.In));
}

}  // namespace
