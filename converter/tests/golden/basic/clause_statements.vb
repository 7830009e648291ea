' Sequential files, lists and clauses on lines of their own
If Not OOPENSEQ ( "LOGS" , "DAY.LOG" , LOG ) Then
  CRT "No log"
  SStop
END If
If Not OOPENPATH ( "C:\DATA" , DIR_F ) Then SStop
If Not GGETLIST ( "OPEN.ORDERS" , IDS ) Then IDS = ""
COUNT = 0
Do
  If Not RREADSEQ ( LINE , LOG ) Then EXIT Do
  If FFIND ( FIELD( LINE , "," , 1 ) , IDS , AM , VM ) Then
    COUNT = COUNT + 1
  Else
    If Not WWRITESEQ ( LINE , LOG ) Then CRT "Cannot write"
  END If
  IF LEN( LINE ) > 80 THEN
  CRT Mid( LINE , 1 , 80 )
  Else 
    CRT LINE
    End If
Loop
IF NOT LOCATE( "TOTAL" , "IN", Extract( IDS , 1 ) , "SETTING", POS ) THEN
  IDS = RReplace( IDS , 1 , - 1 , "TOTAL" )
END If
IF COUNT THEN
  CRT COUNT & " found"
'-- END, its ELSE on the next line
Else
  CRT "none found"
END If
IF COUNT > 10 THEN
  CRT "many"
Else 
  IF COUNT > 5 THEN
  CRT "some"
Else 
  IF COUNT THEN
  CRT "few"
END If
End If
End If
If RREADBLK ( CHUNK , LOG , 512 ) Then
  CRT CHUNK
END If
If Not CCLOSESEQ ( LOG ) Then Continue
ReadFound1 = RREADU ( REC , F , ID )
If Not ReadFound1 And Val( Mid( ErrorDetail , 2 ) ) = 920 Then
CRT "busy"
ElseIf Not ReadFound1 Then
REC = ""
End If
ReadFound1 = RREADVU ( V , F , ID , 2 )
If Not ReadFound1 And Val( Mid( ErrorDetail , 2 ) ) = 920 Then
'-- LOCKED, the read above
  CRT "busy"
ElseIf ReadFound1 Then
  CRT V
ElseIf Not ReadFound1 Then
  V = ""
END If
ReadFound1 = FFILELOCK ( F )
If Not ReadFound1 And Val( Mid( ErrorDetail , 2 ) ) = 920 Then
CRT "held"
ElseIf ReadFound1 Then
CRT "ok"
End If
If RREAD ( R , F , ID ) Then
CRT R
Else 
  R = ""
  End If
If RREADU ( R , F , ID ) Then
Else
  R = ""
END If
ReadFound1 = RREAD ( R , F , ID )
If Not ReadFound1 And Val( Mid( ErrorDetail , 2 ) ) <> 912 Then
  SStop 1
ElseIf Not ReadFound1 Then
  R = ""
END If
ReadFound1 = WWRITE ( R , F , ID )
If Not ReadFound1 And Val( Mid( ErrorDetail , 2 ) ) <> 912 Then
  CRT "failed"
ElseIf ReadFound1 Then
  CRT "written"
END If
ReadFound1 = RREADU ( R , F , ID )
If Not ReadFound1 And Val( Mid( ErrorDetail , 2 ) ) = 920 Then
  CRT "held"
ElseIf Not ReadFound1 Then
R = ""
End If
If Not UUNLOCK ( 3 ) Then Continue
If IINPUTIF ( KEY ) Then CRT KEY
If Not FFLUSH ( F ) Then Continue
ReadFound1 = CCLEARFILE ( F )
If Not ReadFound1 And Val( Mid( ErrorDetail , 2 ) ) <> 912 Then
  CRT "not cleared"
END If
If Not OOSREAD ( T , "notes.txt" ) Then T = ""
20 '-- label, was * a numbered line's comment
GOSUB MATCH
gosub Check_It
CRT "Done"
SStop
MATCH:
RETURN
Check_It:
RETURN
Exit Sub  ' === END ===
End Sub
