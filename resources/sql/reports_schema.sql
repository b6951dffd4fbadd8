-- Report catalogue (Reports.mdb).

CREATE TABLE tblReports (
    ReportID    INTEGER PRIMARY KEY,
    ReportName  VARCHAR(50) CHECK (length(ReportName) <= 50),
    HelpContext INTEGER,
    ReportNotes TEXT,
    StdReport   BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE tblParams (
    ParamID       INTEGER PRIMARY KEY,
    ReportID      INTEGER,
    ParamSeq      SMALLINT,
    ParamName     VARCHAR(50) CHECK (length(ParamName) <= 50),
    ParamNameUsr  VARCHAR(50) CHECK (length(ParamNameUsr) <= 50),
    ParamValue    VARCHAR(50) CHECK (length(ParamValue) <= 50),
    ParamMask     VARCHAR(50) CHECK (length(ParamMask) <= 50),
    ParamRequired BOOLEAN NOT NULL DEFAULT 0,
    ParamHint     VARCHAR(50) CHECK (length(ParamHint) <= 50)
);
CREATE INDEX IX_Params_Report ON tblParams (ReportID);
