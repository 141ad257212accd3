// STEP export of bodies, for hosts and examples that hand a part to other
// CAD systems.
#include "gmkernel/gm_entity.h"
#include "kcore.h"

#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Writer.hxx>
#include <TopoDS_Compound.hxx>
#include <XSAlgo.hxx>
#include <XSAlgo_AlgoContainer.hxx>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace gmk;

namespace {

// The kernel's length unit, as the translator names it.
constexpr const char* kStepLengthUnit = "M";

// The translator reports its statistics through OCCT's default messenger;
// a library call keeps quiet, so only failures get through while it runs.
class QuietMessenger {
public:
    QuietMessenger() {
        const Message_SequenceOfPrinters& printers = Message::DefaultMessenger()->Printers();
        for (Message_SequenceOfPrinters::Iterator it(printers); it.More(); it.Next()) {
            saved_.emplace_back(it.Value(), it.Value()->GetTraceLevel());
            it.Value()->SetTraceLevel(Message_Fail);
        }
    }
    ~QuietMessenger() {
        for (auto& [printer, level] : saved_) printer->SetTraceLevel(level);
    }

private:
    std::vector<std::pair<Handle(Message_Printer), Message_Gravity>> saved_;
};

}  // namespace

int GM_PART_export_step(int n_parts, const GM_tag_t* parts, const char* path) {
    if (n_parts <= 0 || !parts || !path || !*path) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Compound all;
    BRep_Builder builder;
    builder.MakeCompound(all);
    for (int i = 0; i < n_parts; ++i) {
        const Entity* e = find(parts[i]);
        if (!e) return GM_ERR_bad_tag;
        if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
        builder.Add(all, e->shape);
    }
    // Claim the name first: exclusive creation, never through a link. The
    // writer then fills the file we own.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return GM_ERR_bad_argument;
    ::close(fd);

    QuietMessenger quiet;
    // The shapes are in metres and the file declares metres: the translator
    // is told both, so it writes the coordinates as they are (its default
    // takes the shapes to be in millimetres and divides by 1000). A writer
    // takes the shapes' unit from the translator's state when it is made,
    // so the settings go in first and are put into effect before it.
    STEPControl_Controller::Init();
    Interface_Static::SetCVal("xstep.cascade.unit", kStepLengthUnit);
    Interface_Static::SetCVal("write.step.unit", kStepLengthUnit);
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    XSAlgo::AlgoContainer()->PrepareForTransfer();
    STEPControl_Writer writer;
    bool ok = writer.Transfer(all, STEPControl_AsIs) == IFSelect_RetDone &&
              writer.Write(path) == IFSelect_RetDone;
    if (!ok) {
        std::remove(path);
        return GM_ERR_general;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}
