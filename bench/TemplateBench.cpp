// Writing and reading a report template of 10,000 objects through the
// template serializer, against writing and reading the same elements and
// attributes with Qt's QXmlStreamWriter and QXmlStreamReader in the same
// run. Prints both time ratios: writing at most 1.5 times Qt's time,
// reading at most 2 times.
#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdio>

#include "bench/BenchTiming.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxXMLSerializer.h"

namespace {

// The same round count goes to each BestMs call, so the serializer and Qt get equally many tries.
constexpr int kObjects = 10000, kRounds = 5;

class TBenchPage : public TktxComponent {
  RUNTIME_CLASS(TBenchPage, TktxComponent)
 public:
  using TktxComponent::TktxComponent;
};

// A text-object-like view: bounds, font, a few flags and a caption.
class TBenchView : public TktxReportComponent {
  RUNTIME_CLASS(TBenchView, TktxReportComponent)
 public:
  using TktxReportComponent::TktxReportComponent;
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override {}
  // Condition for storing Font: a view that takes its parent's font has none of its own to write.
  bool FontStored() const { return !ParentFont(); }
  AnsiString Caption;
  AnsiString DataField;
  Integer FrameTyp = 0;
  Integer Color = 0x1FFFFFFF;
  bool WordWrap = true;
};

// The initializer does the registration during static initialization, so the property table stands
// before main builds the page. Nothing reads the variable itself.
[[maybe_unused]] const bool kBenchProperties = RegisterProperties<TBenchView>(
    Property("Left", &TktxComponent::Left, &TktxComponent::SetLeft),
    Property("Top", &TktxComponent::Top, &TktxComponent::SetTop),
    Property("Width", &TktxComponent::Width, &TktxComponent::SetWidth),
    Property("Height", &TktxComponent::Height, &TktxComponent::SetHeight),
    Property("Font", &TktxComponent::Font, &TktxComponent::SetFont).Stored(&TBenchView::FontStored),
    Property("ParentFont", &TktxComponent::ParentFont, &TktxComponent::SetParentFont).Default(true),
    Property("Caption", &TBenchView::Caption, &TBenchView::Caption),
    Property("DataField", &TBenchView::DataField, &TBenchView::DataField),
    Property("FrameTyp", &TBenchView::FrameTyp, &TBenchView::FrameTyp).Default(0),
    Property("Color", &TBenchView::Color, &TBenchView::Color).Default(0x1FFFFFFF),
    Property("WordWrap", &TBenchView::WordWrap, &TBenchView::WordWrap).Default(false));

// One start element of the template, taken out of its nesting. Depth (0 for the root) is enough
// for the Qt writing loop to work out where the end elements belong.
struct TElement {
  QString Name;
  QXmlStreamAttributes Attributes;
  int Depth = 0;
};

// The views are created with the page as their owner, so the returned pointer is the only one the
// caller has to hold.
std::unique_ptr<TBenchPage> BuildPage() {
  auto page = std::make_unique<TBenchPage>(nullptr);
  page->SetName("Page1");
  for (int i = 0; i < kObjects; ++i) {
    auto* view = new TBenchView(page.get());
    view->SetName("Memo" + std::to_string(i + 1));
    // Seven views to a row: i = 9 lands in column 2 of row 1, at left 189 and top 18.9.
    view->SetBounds(i % 7 * 94.5, i / 7 * 18.9, 94.5, 18.9);
    // The ampersand cannot stand bare in XML, so every caption makes the writers escape and the
    // readers unescape.
    view->Caption = "[ktxPR_ORVEK_1.\"SUMMA_" + std::to_string(i % 13) + "\"] & total";
    view->DataField = "F" + std::to_string(i % 50);
    // The values vary so that some views sit at the registered default and others do not: FrameTyp
    // is 0 only for i = 0, 16, 32 and so on.
    view->FrameTyp = i % 16;
    view->WordWrap = i % 3 == 0;
    if (i % 5 == 0)
      view->Font()->SetSize(8);
  }
  return page;
}

std::vector<TElement> ElementsOf(const std::string& xml) {
  std::vector<TElement> elements;
  QXmlStreamReader reader(QByteArray(xml.data(), qsizetype(xml.size())));
  int depth = 0;
  // atEnd also turns true on a parse error, so a malformed text ends the loop with the elements
  // found so far.
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    // The element gets the depth before the increment: in a root with one child, the root gets 0
    // and the child 1.
    if (token == QXmlStreamReader::StartElement)
      elements.push_back(TElement{reader.name().toString(), reader.attributes(), depth++});
    else if (token == QXmlStreamReader::EndElement)
      --depth;
  }
  return elements;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RegisterClasses<TBenchPage, TBenchView>();
  auto page = BuildPage();

  // Both sides write into and read from memory.
  TMemoryStream written;
  const double ourWrite = BestMs(kRounds, [&] {
    // Without this each round would append another copy; the reading rounds need exactly one.
    written.Clear();
    page->SaveToStream(&written);
  });
  const std::string ours(written.Bytes());
  const double ourRead = BestMs(kRounds, [&] {
    // A new page each round keeps loads from piling up; creating and destroying it counts in the
    // time.
    TBenchPage read(nullptr);
    // Writing, and each earlier read, leaves the position behind the data.
    written.SetPosition(0);
    read.LoadFromStream(&written);
  });

  // Parsed outside the timed part, so that Qt's writing time holds no reading.
  const std::vector<TElement> elements = ElementsOf(ours);
  QByteArray qt;
  const double qtWrite = BestMs(kRounds, [&] {
    qt.clear();
    QBuffer buffer(&qt);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    // Below every real depth: nothing is open yet, so the root closes nothing.
    int depth = -1;
    for (const TElement& e : elements) {
      // Closes the previous element and its ancestors down to the new one's depth. After depth 3,
      // an element of depth 2 first writes two ends.
      for (; depth >= e.Depth; --depth)
        writer.writeEndElement();
      writer.writeStartElement(e.Name);
      writer.writeAttributes(e.Attributes);
      depth = e.Depth;
    }
    // Also closes the elements still open after the last one.
    writer.writeEndDocument();
  });
  size_t attributes = 0;
  const double qtRead = BestMs(kRounds, [&] {
    // Ends up as the attribute characters of one round. Using each value makes the reader's work
    // count, and the exit code checks that some were found.
    attributes = 0;
    QXmlStreamReader reader(qt);
    while (!reader.atEnd())
      if (reader.readNext() == QXmlStreamReader::StartElement)
        for (const QXmlStreamAttribute& a : reader.attributes())
          attributes += a.value().toString().size();
  });

  std::printf("template of %d objects, %zu bytes (Qt: %lld bytes)\n", kObjects, ours.size(),
              static_cast<long long>(qt.size()));
  std::printf("write: serializer %.1f ms, QXmlStreamWriter %.1f ms\n", ourWrite, qtWrite);
  PrintRatio("write against QXmlStreamWriter", ourWrite / qtWrite, 1.5);
  std::printf("read:  serializer %.1f ms, QXmlStreamReader %.1f ms\n", ourRead, qtRead);
  PrintRatio("read against QXmlStreamReader", ourRead / qtRead, 2.0);
  return attributes > 0 ? 0 : 1;
}
