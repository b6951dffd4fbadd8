-- Printer database (Vantrel.mdb).
-- Texts are VARCHAR(n) with a CHECK on their length, so an over-long value is
-- refused as the widths promise; booleans are stored as 0/1.
-- tblDBUpdates is not created here: the program creates it on first start.

CREATE TABLE tblPrinterInfo (
    PrinterID       VARCHAR(10)  NOT NULL PRIMARY KEY CHECK (length(PrinterID) <= 10),
    PrinterStatus   VARCHAR(50)  CHECK (length(PrinterStatus) <= 50),
    IPByte1         SMALLINT,
    IPByte2         SMALLINT,
    IPByte3         SMALLINT,
    IPByte4         SMALLINT,
    PrinterName     VARCHAR(255) CHECK (length(PrinterName) <= 255),
    PrinterLocation VARCHAR(255) CHECK (length(PrinterLocation) <= 255),
    PrinterType     VARCHAR(50)  CHECK (length(PrinterType) <= 50),
    FirmwareVersion VARCHAR(10)  CHECK (length(FirmwareVersion) <= 10),
    ProfileID       INTEGER,
    New             BOOLEAN      NOT NULL DEFAULT 0,
    CONSTRAINT UQ_PrinterAddress UNIQUE (IPByte1, IPByte2, IPByte3, IPByte4)
);
CREATE INDEX IX_PrinterInfo_Profile ON tblPrinterInfo (ProfileID);

CREATE TABLE tblProfiles (
    ProfileID   INTEGER PRIMARY KEY AUTOINCREMENT,
    ProfileName VARCHAR(50) CHECK (length(ProfileName) <= 50),
    "Desc"      TEXT,
    -- One name regardless of case, as the names are compared as text.
    CONSTRAINT UQ_ProfileName UNIQUE (ProfileName COLLATE NOCASE)
);

CREATE TABLE tblProfileDetails (
    DetailsID    INTEGER PRIMARY KEY AUTOINCREMENT,
    ProfileID    INTEGER,
    OidID        INTEGER,
    ProfileValue VARCHAR(255) CHECK (length(ProfileValue) <= 255)
);
CREATE INDEX IX_ProfileDetails_Profile ON tblProfileDetails (ProfileID);

CREATE TABLE tblOID (
    OIDID          INTEGER PRIMARY KEY,
    OIDName        VARCHAR(50)  CHECK (length(OIDName) <= 50),
    OID            VARCHAR(150) NOT NULL CHECK (length(OID) <= 150),
    ObjectType     INTEGER,
    OIDDesc        VARCHAR(150) CHECK (length(OIDDesc) <= 150),
    ProfileSetable BOOLEAN      NOT NULL DEFAULT 0,
    CONSTRAINT UQ_OID UNIQUE (OID)
);

CREATE TABLE tblCommunityNames (
    ReadName  VARCHAR(255) CHECK (length(ReadName) <= 255),
    WriteName VARCHAR(255) CHECK (length(WriteName) <= 255),
    TrapName  VARCHAR(255) CHECK (length(TrapName) <= 255)
);

-- The name is spelled so.
CREATE TABLE tblSMTPSevers (
    ServerID   INTEGER PRIMARY KEY,
    MailServer VARCHAR(200) CHECK (length(MailServer) <= 200),
    "Desc"     TEXT
);

CREATE TABLE tblAddrBook (
    AddrID    INTEGER PRIMARY KEY AUTOINCREMENT,
    RecipName VARCHAR(50)  CHECK (length(RecipName) <= 50),
    RecipAddr VARCHAR(200) CHECK (length(RecipAddr) <= 200)
);

CREATE TABLE tblEMailOptions (
    EMailOptID    INTEGER PRIMARY KEY AUTOINCREMENT,
    PrinterID     VARCHAR(10) CHECK (length(PrinterID) <= 10),
    EMailEnabled  BOOLEAN NOT NULL DEFAULT 0,
    ColdStart     BOOLEAN NOT NULL DEFAULT 0,
    HeadUp        BOOLEAN NOT NULL DEFAULT 0,
    NoPaper       BOOLEAN NOT NULL DEFAULT 0,
    Recalibrating BOOLEAN NOT NULL DEFAULT 0,
    RecalFailed   BOOLEAN NOT NULL DEFAULT 0,
    RecalSucc     BOOLEAN NOT NULL DEFAULT 0,
    Online        BOOLEAN NOT NULL DEFAULT 0,
    RibbonOut     BOOLEAN NOT NULL DEFAULT 0,
    CONSTRAINT UQ_EMailOptions_Printer UNIQUE (PrinterID)
);

CREATE TABLE tblBookEOpts (
    EMailOptID INTEGER NOT NULL,
    AddrID     INTEGER NOT NULL,
    CONSTRAINT PK_BookEOpts PRIMARY KEY (EMailOptID, AddrID)
);

CREATE TABLE tblUploadErrors (
    IPAddr    VARCHAR(15)  CHECK (length(IPAddr) <= 15),
    FileName  VARCHAR(255) CHECK (length(FileName) <= 255),
    ErrorMsg  VARCHAR(50)  CHECK (length(ErrorMsg) <= 50),
    ErrorTime VARCHAR(50)  CHECK (length(ErrorTime) <= 50)
);

-- Two agents may agree in every value: each row has a key of its own.
CREATE TABLE tblRelayAgents (
    AgentID     INTEGER PRIMARY KEY AUTOINCREMENT,
    Byte1       SMALLINT,
    Byte2       SMALLINT,
    Byte3       SMALLINT,
    Byte4       SMALLINT,
    Port        INTEGER,
    Description VARCHAR(50) CHECK (length(Description) <= 50)
);

-- Saved queries without parameters. Those with parameters live with the data
-- module's SQL texts.

CREATE VIEW qryProfileSetable AS
SELECT tblOID.OIDID, tblOID.OIDName, tblOID.OID, tblOID.ObjectType, tblOID.OIDDesc, tblOID.ProfileSetable
FROM tblOID
WHERE tblOID.ProfileSetable <> 0
ORDER BY tblOID.OIDID;

CREATE VIEW qryRecipList AS
SELECT tblBookEOpts.EMailOptID, tblAddrBook.RecipAddr
FROM tblBookEOpts INNER JOIN tblAddrBook ON tblAddrBook.AddrID = tblBookEOpts.AddrID;

CREATE VIEW qryIPList AS
SELECT tblPrinterInfo.PrinterID,
       CAST(tblPrinterInfo.IPByte1 AS VARCHAR(3)) || '.' || CAST(tblPrinterInfo.IPByte2 AS VARCHAR(3)) || '.' ||
       CAST(tblPrinterInfo.IPByte3 AS VARCHAR(3)) || '.' || CAST(tblPrinterInfo.IPByte4 AS VARCHAR(3)) AS IPAddr
FROM tblPrinterInfo;

CREATE VIEW qryProfileListDetailed AS
SELECT tblProfiles.ProfileName, tblProfiles."Desc", tblOID.OIDDesc, tblProfileDetails.ProfileValue
FROM (tblProfileDetails INNER JOIN tblProfiles ON tblProfiles.ProfileID = tblProfileDetails.ProfileID)
     LEFT JOIN tblOID ON tblOID.OIDID = tblProfileDetails.OidID
ORDER BY tblProfiles.ProfileID, tblProfileDetails.DetailsID;
